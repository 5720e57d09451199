// SPDX-License-Identifier: MIT
#include "host/bbs/ini_reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Looks up keys in INI text, first in strings in memory, then in a scratch file that the fixture
// writes before each of its tests and removes afterwards. The file tests pass a buffer and a
// maximum that leaves out the terminator, so a buffer needs at least one character more than its
// maximum. Later tests cover the number of the first malformed line, the limit on how much of a
// file is read, and an IniFiles object that keeps a file's text between lookups.
TEST(FindIniValue, FollowsTheLineRules) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;
  };
  // An empty result stands for an absent key as well as an empty value: "Language =" before
  // "Language = 2" gives "", because the first match ends the search. Only the first equals sign
  // splits a line, hence "a = b" for Subject.
  const Case cases[] = {
      {"Language = 2\n", "Language", "2"},
      {"  Language\t=\t 2  \r\n", "Language", "2"},
      {"language=1\n", "LANGUAGE", "1"},
      {"Language = 1\nLanguage = 2\n", "Language", "1"},
      {"; Language = 1\n# Language = 3\nLanguage = 2\n", "Language", "2"},
      {"  ; Language = 1\nLanguage = 2", "Language", "2"},
      {"[Veldrin]\nLanguage = 2\r\n[Other]\n", "Language", "2"},
      {"[Language = 5]\nLanguage = 2\n", "Language", "2"},
      {"UserLevel = 10\r\nScrollMode = 1\r\n", "ScrollMode", "1"},
      {"Subject = a = b\n", "Subject", "a = b"},
      {"Language =\nLanguage = 2\n", "Language", ""},
      {"LanguageX = 2\nXLanguage = 3\n", "Language", ""},
      {"Language 2\n", "Language", ""},
      {"", "Language", ""},
      {"Language = 2", "", ""},
      {"\xEF\xBB\xBFLanguage = 2\n", "Language", "2"},
      {"Lang uage = 2\n", "Lang uage", "2"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, FindIniValue(c.text, c.key)) << c.text;
}

class ReadIniValueFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path = std::filesystem::temp_directory_path() /
           ("veldrin_ini_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".INI");
    std::ofstream(path, std::ios::binary) << "; settings\r\nLanguage = 2\r\nUserLevel = 12345\r\n";
  }
  void TearDown() override { std::filesystem::remove(path); }
  std::filesystem::path path;
};

TEST_F(ReadIniValueFile, CopiesTheValueAndTerminates) {
  char buffer[16];
  // With the buffer full of x, a missing terminator would make the string comparison fail.
  std::memset(buffer, 'x', sizeof buffer);
  ReadIniValue(path.c_str(), "userlevel", buffer, 10);
  EXPECT_STREQ("12345", buffer);
}

TEST_F(ReadIniValueFile, CopiesAtMostMaximumCharacters) {
  char buffer[4];
  std::memset(buffer, 'x', sizeof buffer);
  ReadIniValue(path.c_str(), "UserLevel", buffer, 3);
  EXPECT_STREQ("123", buffer);
  // A maximum of 0 still writes the terminator, which turns the "123" left by the call before into
  // "".
  ReadIniValue(path.c_str(), "UserLevel", buffer, 0);
  EXPECT_STREQ("", buffer);
}

TEST_F(ReadIniValueFile, MissingKeyOrFileGivesEmpty) {
  char buffer[8] = "stale";
  ReadIniValue(path.c_str(), "ScrollMode", buffer, 7);
  EXPECT_STREQ("", buffer);
  std::strcpy(buffer, "stale");
  ReadIniValue((path.string() + ".missing").c_str(), "Language", buffer, 7);
  EXPECT_STREQ("", buffer);
}

TEST_F(ReadIniValueFile, ADirectoryOfThatNameGivesEmptyInsteadOfEndingTheProcess) {
  // SetUp has made a plain file of this name, which must go before the directory can take its
  // place.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  char buffer[8] = "stale";
  ReadIniValue(path.c_str(), "Language", buffer, 7);
  EXPECT_STREQ("", buffer);
  std::filesystem::remove(path);
}

TEST(FirstLineThatIsNoSetting, NamesTheFirstLineThatIsNoSetting) {
  const std::pair<const char*, int> cases[] = {
      {"", 0},
      {"Language = 1\r\nScrollMode=0\n", 0},
      {"; comment\n# comment\n[Section]\n\n  \nKey = \n", 0},
      {"\xEF\xBB\xBFLanguage = 1\n", 0},
      {"Language = 1\nScrollMode 0\nUserLevel = 2\n", 2},
      {"= 5\n", 1},
      {"Language = 1\r\n\r\nIdle", 3},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(FirstLineThatIsNoSetting(text), line) << text;
}

TEST_F(ReadIniValueFile, OnlyTheFirst64KilobytesAreRead) {
  // What a sysop's file holds comes first; a key beyond the limit is as good as missing.
  const std::string filler = "; " + std::string(IniFileLimit, '-') + "\r\n";
  // The first line takes 14 bytes and the filler IniFileLimit + 4, so UserLevel starts 18 bytes
  // past the limit.
  std::ofstream(path, std::ios::binary) << "Language = 2\r\n" << filler << "UserLevel = 7\r\n";
  char buffer[8] = "stale";
  ReadIniValue(path.c_str(), "Language", buffer, 7);
  EXPECT_STREQ("2", buffer);
  ReadIniValue(path.c_str(), "UserLevel", buffer, 7);
  EXPECT_STREQ("", buffer);
}

TEST_F(ReadIniValueFile, ARunReadsEachFileOnceForAllItsKeys) {
  IniFiles files;
  char buffer[8] = "stale";
  files.readValue(path.c_str(), "Language", buffer, 7);
  EXPECT_STREQ("2", buffer);
  // The file changes between two lookups on one object: 12345 can only come from the kept text, 3
  // only from a new read.
  std::ofstream(path, std::ios::binary) << "Language = 1\r\nUserLevel = 3\r\n";
  files.readValue(path.c_str(), "UserLevel", buffer, 7);
  EXPECT_STREQ("12345", buffer) << "the text the first key was read from";
  files.readValue((path.string() + ".missing").c_str(), "Language", buffer, 7);
  EXPECT_STREQ("", buffer);
  IniFiles nextRun;
  nextRun.readValue(path.c_str(), "UserLevel", buffer, 7);
  EXPECT_STREQ("3", buffer);
}

}  // namespace
