// SPDX-License-Identifier: MIT
#include "app/settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/file_paths.hpp"
#include "host/testing/test_host.hpp"
#include "message/message_format.hpp"
#include "tests/app/fixture_bbs.hpp"

namespace {

struct SettingsCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no VELDRIN.INI
  int16_t language;
  int16_t scrollMode;
  int16_t userLevel;
};

const SettingsCase SettingsCases[] = {
    {"MissingFile", std::nullopt, 1, 1, 0},
    {"EmptyFile", "", 1, 1, 0},
    {"AllThree", "Language=2\nScrollMode=0\nUserLevel=20\n", 2, 0, 20},
    {"ScrollModeOne", "ScrollMode = 1\n", 1, 1, 0},
    {"ScrollModeTwoIsPlainClear", "ScrollMode = 2\n", 1, 0, 0},
    {"ScrollModeNotANumber", "ScrollMode = x\n", 1, 0, 0},
    {"ScrollModeMissingKeepsWipe", "Language = 1\n", 1, 1, 0},
    {"EmptyValueTakesDefault", "Language =\nScrollMode =\nUserLevel =\n", 1, 1, 0},
    {"LanguageThreeHeldAsIs", "Language = 3\n", 3, 1, 0},
    {"LanguageNotANumberIsZero", "Language = en\n", 0, 1, 0},
    {"UserLevelMinusOne", "UserLevel = -1\n", 1, 1, -1},
    {"UserLevelLeadingBlanksAndTrailingText", "UserLevel =   25 callers\n", 1, 1, 25},
    // the reader is asked for at most 2, 2 and 4 characters
    {"LanguageLongerThanMaximum", "Language = 123\n", 12, 1, 0},
    {"ScrollModeLongerThanMaximum", "ScrollMode = 100\n", 1, 0, 0},
    {"UserLevelLongerThanMaximum", "UserLevel = 123456\n", 1, 1, 1234},
    {"UserLevelSignCountsAsCharacter", "UserLevel = -1000\n", 1, 1, -100},
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, ReadsDefaultsAndNormalises) {
  const SettingsCase& settingsCase = GetParam();
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 4);
  if (settingsCase.file) bbs.writeSettings(*settingsCase.file);

  const Settings settings = ReadSettings();

  EXPECT_EQ(settings.language, settingsCase.language);
  EXPECT_EQ(settings.scrollMode, settingsCase.scrollMode);
  EXPECT_EQ(settings.userLevel, settingsCase.userLevel);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsTest, ::testing::ValuesIn(SettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& testInfo) {
                           return testInfo.param.name;
                         });

TEST(Settings, LongExtensionDirectoryIsNotCutShort) {
  FixtureBbs bbs;
  const std::string deep = bbs.directory() + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
  std::filesystem::create_directories(deep);
  {
    std::ofstream file(deep + "VELDRIN.INI");
    file << "Language=2\nUserLevel=7\n";
  }
  TestHost host;
  bbs.install(host, 4);
  host.data().config.extensionDirectory = deep;
  const Settings settings = ReadSettings();
  EXPECT_EQ(settings.language, 2);
  EXPECT_EQ(settings.userLevel, 7);
}

struct DecimalCase {
  const char* text;
  int16_t value;
};

TEST(DecimalValue, OrdinaryConversion) {
  const DecimalCase cases[] = {
      {"7", 7},    {"007", 7}, {"0", 0}, {"  42", 42}, {"\t9", 9},   {"-1", -1}, {"+5", 5},
      {"12x", 12}, {"x12", 0}, {"", 0},  {"-", 0},     {"999", 999}, {"- 3", 0},
  };
  for (const DecimalCase& decimalCase : cases) {
    EXPECT_EQ(DecimalValue(decimalCase.text), decimalCase.value) << '"' << decimalCase.text << '"';
  }
}

struct PathCase {
  const char* name;
  std::string directory;
  int16_t line;
  std::optional<std::string> messagePath;
};

TEST(FilePaths, FormedWholeOrNotAtAll) {
  const std::string longDirectory = "/" + std::string(300, 'x') + "/";
  const PathCase cases[] = {
      {"Plain", "/bbs/", 3, "/bbs/VELDRIN/VELDRIN.3"},
      {"AllLines", "/bbs/", 999, "/bbs/VELDRIN/VELDRIN.999"},
      {"NoLeadingZeros", "/bbs/", 12, "/bbs/VELDRIN/VELDRIN.12"},
      {"LongDirectory", longDirectory, 7, longDirectory + "VELDRIN/VELDRIN.7"},
      {"NulInDirectory", std::string("/bbs\0/x/", 8), 3, std::nullopt},
  };
  for (const PathCase& pathCase : cases) {
    SCOPED_TRACE(pathCase.name);
    HostDataBlock data;
    data.systemDirectory = pathCase.directory;
    data.config.extensionDirectory = pathCase.directory;
    EXPECT_EQ(MessageFilePath(data.systemDirectory, pathCase.line), pathCase.messagePath);
    if (pathCase.messagePath) {
      EXPECT_EQ(OnlineFilePath(data), pathCase.directory + "ONLINE.PRO");
      EXPECT_EQ(SettingsFilePath(data), pathCase.directory + "VELDRIN.INI");
    } else {
      EXPECT_EQ(OnlineFilePath(data), std::nullopt);
      EXPECT_EQ(SettingsFilePath(data), std::nullopt);
    }
  }
}

}  // namespace
