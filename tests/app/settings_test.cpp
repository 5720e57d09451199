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

// file keeps a file that does not exist apart from one that is empty; both must lead to the
// defaults. The three numbers are what ReadSettings returns, after defaults and normalising.
struct SettingsCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no VELDRIN.INI
  int16_t language;
  int16_t scrollMode;
  int16_t userLevel;
};

// The defaults are 1, 1 and 0, and they apply to a key without a value as well. Text that is no
// number counts as 0 and not as the default. ScrollMode is reduced to 1 or 0, so 2 becomes 0,
// while Language keeps even an unknown 3. Values are cut before they are converted: "123456" is
// read as "1234", and "-1000" as "-100" because the sign uses up one of the four characters.
const SettingsCase SettingsCases[] = {
    {.name = "MissingFile", .file = std::nullopt, .language = 1, .scrollMode = 1, .userLevel = 0},
    {.name = "EmptyFile", .file = "", .language = 1, .scrollMode = 1, .userLevel = 0},
    {.name = "AllThree",
     .file = "Language=2\nScrollMode=0\nUserLevel=20\n",
     .language = 2,
     .scrollMode = 0,
     .userLevel = 20},
    {.name = "ScrollModeOne", .file = "ScrollMode = 1\n", .language = 1, .scrollMode = 1, .userLevel = 0},
    {.name = "ScrollModeTwoIsPlainClear",
     .file = "ScrollMode = 2\n",
     .language = 1,
     .scrollMode = 0,
     .userLevel = 0},
    {.name = "ScrollModeNotANumber",
     .file = "ScrollMode = x\n",
     .language = 1,
     .scrollMode = 0,
     .userLevel = 0},
    {.name = "ScrollModeMissingKeepsWipe",
     .file = "Language = 1\n",
     .language = 1,
     .scrollMode = 1,
     .userLevel = 0},
    {.name = "EmptyValueTakesDefault",
     .file = "Language =\nScrollMode =\nUserLevel =\n",
     .language = 1,
     .scrollMode = 1,
     .userLevel = 0},
    {.name = "LanguageThreeHeldAsIs",
     .file = "Language = 3\n",
     .language = 3,
     .scrollMode = 1,
     .userLevel = 0},
    {.name = "LanguageNotANumberIsZero",
     .file = "Language = en\n",
     .language = 0,
     .scrollMode = 1,
     .userLevel = 0},
    {.name = "UserLevelMinusOne",
     .file = "UserLevel = -1\n",
     .language = 1,
     .scrollMode = 1,
     .userLevel = -1},
    {.name = "UserLevelLeadingBlanksAndTrailingText",
     .file = "UserLevel =   25 callers\n",
     .language = 1,
     .scrollMode = 1,
     .userLevel = 25},
    // the reader is asked for at most 2, 2 and 4 characters
    {.name = "LanguageLongerThanMaximum",
     .file = "Language = 123\n",
     .language = 12,
     .scrollMode = 1,
     .userLevel = 0},
    {.name = "ScrollModeLongerThanMaximum",
     .file = "ScrollMode = 100\n",
     .language = 1,
     .scrollMode = 0,
     .userLevel = 0},
    {.name = "UserLevelLongerThanMaximum",
     .file = "UserLevel = 123456\n",
     .language = 1,
     .scrollMode = 1,
     .userLevel = 1234},
    {.name = "UserLevelSignCountsAsCharacter",
     .file = "UserLevel = -1000\n",
     .language = 1,
     .scrollMode = 1,
     .userLevel = -100},
};

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, ReadsDefaultsAndNormalises) {
  const SettingsCase& settingsCase = GetParam();
  FixtureBbs bbs;
  TestHost host;
  bbs.install(host, 4);
  // Without a value nothing is written, which leaves the directory without VELDRIN.INI.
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
  // Two directories of 120 characters add 242 to the path with their slashes. Each name alone
  // stays below the usual limit of 255, so the file system accepts it while the whole path gets
  // long.
  const std::string deep = bbs.directory() + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
  // Has to come first, because an ofstream creates the file but not the directories above it.
  std::filesystem::create_directories(deep);
  {
    // The inner block closes the stream, so the text has left its buffer before ReadSettings opens
    // the file.
    std::ofstream file(deep + "VELDRIN.INI");
    file << "Language=2\nUserLevel=7\n";
  }
  TestHost host;
  bbs.install(host, 4);
  // Set after install, so that this is the directory in force when the settings are read.
  host.data().config.extensionDirectory = deep;
  const Settings settings = ReadSettings();
  // Both values differ from the defaults of 1 and 0, so a path cut short, which would find no
  // file, cannot pass unnoticed.
  EXPECT_EQ(settings.language, 2);
  EXPECT_EQ(settings.userLevel, 7);
}

struct DecimalCase {
  const char* text;
  int16_t value;
};

TEST(DecimalValue, OrdinaryConversion) {
  // Leading blanks and tabs are skipped, then one sign may follow, then digits up to the first
  // other character. "- 3" gives 0 because the sign must stand directly before a digit, and "x12"
  // because no digit comes first.
  const DecimalCase cases[] = {
      {"7", 7},    {"007", 7}, {"0", 0}, {"  42", 42}, {"\t9", 9},   {"-1", -1}, {"+5", 5},
      {"12x", 12}, {"x12", 0}, {"", 0},  {"-", 0},     {"999", 999}, {"- 3", 0},
  };
  for (const DecimalCase& decimalCase : cases) {
    // The quotes make blanks and the empty text visible when a case fails.
    EXPECT_EQ(DecimalValue(decimalCase.text), decimalCase.value) << '"' << decimalCase.text << '"';
  }
}

// An empty messagePath means that no path may be formed at all, neither for the message nor for
// the other two files.
struct PathCase {
  const char* name;
  std::string directory;
  int16_t line;
  std::optional<std::string> messagePath;
};

TEST(FilePaths, FormedWholeOrNotAtAll) {
  // 302 characters, more than a 255-character buffer would hold. The directory need not exist,
  // since the paths are only formed and compared.
  const std::string longDirectory = "/" + std::string(300, 'x') + "/";
  // The NUL case needs the explicit length of 8, as the string would otherwise end at "/bbs". A
  // path with a NUL inside must be refused whole, because C file functions stop at it and would
  // open something else.
  const PathCase cases[] = {
      {.name = "Plain", .directory = "/bbs/", .line = 3, .messagePath = "/bbs/VELDRIN/VELDRIN.3"},
      {.name = "AllLines", .directory = "/bbs/", .line = 999, .messagePath = "/bbs/VELDRIN/VELDRIN.999"},
      {.name = "NoLeadingZeros", .directory = "/bbs/", .line = 12, .messagePath = "/bbs/VELDRIN/VELDRIN.12"},
      {.name = "LongDirectory",
       .directory = longDirectory,
       .line = 7,
       .messagePath = longDirectory + "VELDRIN/VELDRIN.7"},
      {.name = "NulInDirectory",
       .directory = std::string("/bbs\0/x/", 8),
       .line = 3,
       .messagePath = std::nullopt},
  };
  for (const PathCase& pathCase : cases) {
    SCOPED_TRACE(pathCase.name);
    HostDataBlock data;
    // Both directories get the same value, so each row tests all three path functions, whichever
    // directory they use.
    data.systemDirectory = pathCase.directory;
    data.config.extensionDirectory = pathCase.directory;
    // The line number is appended without leading zeros, so 12 gives "VELDRIN.12", unlike the
    // two-digit numbers of the menu.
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
