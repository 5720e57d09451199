// SPDX-License-Identifier: MIT
#include "app/line_prompt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/test_host.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::TrimRight;

struct PromptCase {
  const char* keys;
  int16_t number;
};

TEST(LinePrompt, EntryBecomesANumber) {
  const PromptCase cases[] = {{"\r", 998}, {"7\r", 7},     {"007\r", 7},
                              {"0\r", 0},  {"999\r", 999}, {"12\r", 12}};
  for (const PromptCase& promptCase : cases) {
    SCOPED_TRACE(promptCase.keys);
    TestHost host;
    host.addLocalKeys(promptCase.keys);
    int16_t number = -99;
    EXPECT_EQ(host.run([&] { number = PromptLineNumber(1, 1, 9); }), TestHost::Outcome::Returned);
    EXPECT_EQ(number, promptCase.number);
  }
}

struct PromptTextCase {
  int16_t language;
  const char* text;
};

// The prompt stands at column 1 of the row below the given one in white; the entry from column 37 in white on
// blue.
TEST(LinePrompt, TextGermanUnlessEnglishAndEntryField) {
  const PromptTextCase cases[] = {{1, "Please Enter Linenumber to write..: "},
                                  {2, "An welche Line willst Du schreiben: "},
                                  {3, "An welche Line willst Du schreiben: "},
                                  {0, "An welche Line willst Du schreiben: "}};
  for (const PromptTextCase& textCase : cases) {
    SCOPED_TRACE(textCase.language);
    TestHost host;
    host.addLocalKeys("42\r");
    HostGotoXY(1, 9);
    host.run([&] { PromptLineNumber(textCase.language, 1, 9); });
    EXPECT_EQ(host.textRow(10).substr(0, 38), std::string(textCase.text) + "42");
    EXPECT_EQ(host.screen().cell(1, 10).attribute, 0x0F);
    EXPECT_EQ(host.screen().cell(36, 10).attribute, 0x0F);
    EXPECT_EQ(host.screen().cell(37, 10).attribute, 0x1F);
    EXPECT_EQ(host.screen().cell(38, 10).attribute, 0x1F);
    EXPECT_EQ(TrimRight(host.textRow(9)), "");
  }
}

// The prompt is placed from the cursor position read after the list, not at a fixed row.
TEST(LinePrompt, FollowsTheGivenPosition) {
  TestHost host;
  host.addLocalKeys("\r");
  host.run([&] { PromptLineNumber(1, 1, 20); });
  EXPECT_EQ(TrimRight(host.textRow(21)), "Please Enter Linenumber to write..:");
}

}  // namespace
