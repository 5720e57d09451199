// SPDX-License-Identifier: MIT
#include "message/message_format.hpp"

#include <gtest/gtest.h>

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
  // The line number is padded to two digits, so 4 gives "04" while 123 stays whole. Each "\n" in
  // the body becomes CR LF, and no break is added at the end. An empty subject still takes up its
  // line, which keeps the body on the third.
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
  // Any language but 1 and 2 gives an empty string, not a null pointer, which EXPECT_STREQ would
  // tell apart from "".
  const std::pair<int16_t, const char*> cases[] = {
      {1, " (MESSAGE TO ALL)"}, {2, " (NACHRICHT AN ALLE)"}, {3, ""}, {0, ""}, {-1, ""}};
  for (const auto& [language, suffix] : cases) EXPECT_STREQ(ToAllSuffix(language), suffix) << language;
}

TEST(MessageFilePath, NumberWithoutLeadingZerosAndNeverCutShort) {
  // Long enough to show up a path cut to a short fixed buffer.
  const std::string longDirectory = "/" + std::string(600, 'd') + "/";
  struct Case {
    std::string directory;
    int line;
    std::string path;
  };
  const Case cases[] = {
      {.directory = "/bbs/", .line = 3, .path = "/bbs/VELDRIN/VELDRIN.3"},
      {.directory = "/bbs/", .line = 12, .path = "/bbs/VELDRIN/VELDRIN.12"},
      {.directory = "", .line = 999, .path = "VELDRIN/VELDRIN.999"},
      {.directory = longDirectory, .line = 7, .path = longDirectory + "VELDRIN/VELDRIN.7"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> path = MessageFilePath(c.directory, c.line);
    ASSERT_TRUE(path.has_value()) << c.line;
    EXPECT_EQ(*path, c.path);
  }
  // The explicit length 6 keeps the NUL inside the string. As a C path it would end at "/bb", so
  // no path is returned.
  EXPECT_FALSE(MessageFilePath(std::string("/bb\0s/", 6), 3).has_value());
}
