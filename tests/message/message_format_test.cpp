// SPDX-License-Identifier: MIT
#include "message/message_format.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>

// The message file's bytes and paths.

struct BytesCase {
  const char* name;
  int16_t line;
  const char* subject;
  const char* body;
  const char* expected;
};

TEST(MessageFileBytes, HeaderLinesAndBodyExactlyAsOnDisk) {
  const BytesCase cases[] = {
      {"Anna Berg", 4, "Hello", "first\nsecond", "Anna Berg on Line 04\r\nHello\r\nfirst\r\nsecond"},
      {"Bo", 123, "x", "", "Bo on Line 123\r\nx\r\n"},
      {"Bo", 5, "", "one\n", "Bo on Line 05\r\n\r\none\r\n"},
      {"Bo", 7, " (MESSAGE TO ALL)", "\n\nend", "Bo on Line 07\r\n (MESSAGE TO ALL)\r\n\r\n\r\nend"},
  };
  for (const BytesCase& c : cases) {
    EXPECT_EQ(MessageFileBytes(c.name, c.line, c.subject, c.body), c.expected) << c.body;
  }
}

TEST(MessageFileBytes, ToAllSuffixFollowsTheSendersLanguage) {
  const std::pair<int16_t, const char*> cases[] = {
      {1, " (MESSAGE TO ALL)"}, {2, " (NACHRICHT AN ALLE)"}, {3, ""}, {0, ""}, {-1, ""}};
  for (const auto& [language, suffix] : cases) EXPECT_STREQ(ToAllSuffix(language), suffix) << language;
}

TEST(MessageFilePath, NumberWithoutLeadingZerosAndNeverCutShort) {
  const std::string longDirectory = "/" + std::string(600, 'd') + "/";
  const std::pair<std::string, int> cases[] = {{"/bbs/", 3}, {"/bbs/", 12}, {"", 999}, {longDirectory, 7}};
  const char* const expected[] = {"/bbs/VELDRIN/VELDRIN.3", "/bbs/VELDRIN/VELDRIN.12", "VELDRIN/VELDRIN.999",
                                  nullptr};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::optional<std::string> path = MessageFilePath(cases[i].first, cases[i].second);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, expected[i] ? std::string(expected[i]) : longDirectory + "VELDRIN/VELDRIN.7");
  }
  EXPECT_FALSE(MessageFilePath(std::string("/bb\0s/", 6), 3).has_value());
}
