// SPDX-License-Identifier: MIT
#include "host/bbs/demo_bbs.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/bbs/online_file.hpp"
#include "tests/host/scratch_directory.hpp"

namespace {

// The sample BBS goes into a directory that does not exist yet, inside the scratch one.
class DemoBbs : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // Ends in a slash because the tests append file names to it directly.
    demo = directory + "demo/";
  }
  // Hides the base method and calls it by its qualified name, since a plain call would come back
  // here.
  std::string Content(const std::string& name) const { return ScratchDirectoryTest::Content("demo/" + name); }
  std::string demo;
};

TEST_F(DemoBbs, CreatesASampleBbsWithCallersOnline) {
  ASSERT_EQ(PrepareDemoBbs(demo), "");
  EXPECT_TRUE(std::filesystem::is_directory(demo + "VELDRIN"));
  std::vector<OnlineRecord> records = ReadOnlineFile(demo + "ONLINE.PRO");
  EXPECT_GE(records.size(), 6u);
  // Each record takes 64 bytes, and no header or rest may be left over.
  EXPECT_EQ(Content("ONLINE.PRO").size(), records.size() * 64);
  long online =
      std::count_if(records.begin(), records.end(), [](const OnlineRecord& r) { return !r.name.empty(); });
  EXPECT_GE(online, 3);
  EXPECT_LT(online, static_cast<long>(records.size())) << "some lines are free";
  HostOptions options;
  ApplyDemoDefaults(options);
  EXPECT_EQ(options.lines, static_cast<int16_t>(records.size()));
  // Nodes count from 1 and records from 0, so node 3 would be records[2].
  EXPECT_EQ(records[static_cast<size_t>(*options.node - 1)].name, *options.user);
}

TEST_F(DemoBbs, SettingsAndReplacementsAreDosText) {
  ASSERT_EQ(PrepareDemoBbs(demo), "");
  std::string settings = Content("VELDRIN.INI");
  // The leading CR LF makes sure that the key starts a line. The value of UserLevel is left open.
  for (const char* key : {"\r\nLanguage = 1\r\n", "\r\nScrollMode = 1\r\n", "\r\nUserLevel = "}) {
    EXPECT_NE(settings.find(key), std::string::npos) << key;
  }
  std::string list = Content("VELDRIN.LST");
  long lines = std::count(list.begin(), list.end(), '\n');
  EXPECT_EQ(lines % 2, 0) << "words and replacements come in pairs";
  // As many CRs as LFs, to catch a line ended by LF alone.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\r'), lines);
  EXPECT_EQ(list.substr(0, 10), "teh\r\nthe\r\n");
}

TEST_F(DemoBbs, KeepsWhatTheUserChanged) {
  ASSERT_EQ(PrepareDemoBbs(demo), "");
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // demo is prepared again.
  std::ofstream(demo + "VELDRIN.INI", std::ios::binary) << "Language = 2\r\n";
  ASSERT_EQ(WriteOnlineRecord(demo + "ONLINE.PRO", 3, {"Guest", "Here"}), "");
  ASSERT_EQ(PrepareDemoBbs(demo), "");
  EXPECT_EQ(Content("VELDRIN.INI"), "Language = 2\r\n");
  EXPECT_EQ(ReadOnlineFile(demo + "ONLINE.PRO")[2].name, "Guest");
}

TEST_F(DemoBbs, OptionsBesideDemoWin) {
  HostOptions options;
  options.systemDirectory = "/srv/bbs/";
  options.node = 4;
  options.user = "Boris Keller";
  ApplyDemoDefaults(options);
  EXPECT_EQ(options.systemDirectory, "/srv/bbs/");
  EXPECT_EQ(options.node, 4);
  EXPECT_EQ(options.user, "Boris Keller");
  HostOptions defaults;
  ApplyDemoDefaults(defaults);
  EXPECT_EQ(defaults.systemDirectory, ".demo/");
}

TEST_F(DemoBbs, ReportsADirectoryThatCannotBeMade) {
  // A plain file stands where a parent directory is needed. That fails for root as well, which
  // missing permissions would not.
  std::ofstream(directory + "file") << "x";
  EXPECT_NE(PrepareDemoBbs(directory + "file/demo/").find("cannot create"), std::string::npos);
}

}  // namespace
