// SPDX-License-Identifier: MIT
#include "host/bbs/wwiv_online.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/scratch_directory.hpp"

namespace {

// ---- WWIV's records, as a running board writes them ---------------------------------------

std::string InstanceRecord(int16_t number, int16_t user, uint16_t flags, uint16_t location = 3) {
  std::string record(WwivInstanceRecordSize, '\0');
  // Stores a number low byte first, so 0x0102 becomes the bytes 02 01. The casts below keep the
  // bit pattern, so user -1 is stored as FF FF.
  const auto put = [&](size_t at, uint16_t value) {
    record[at] = static_cast<char>(value & 0xFF);
    record[at + 1] = static_cast<char>(value >> 8);
  };
  put(0, static_cast<uint16_t>(number));
  put(2, static_cast<uint16_t>(user));
  put(4, flags);
  put(6, location);
  record[10] = '\x5a';  // last_update
  record[20] = 'x';     // extra
  return record;
}

// Fields lie at fixed offsets in an otherwise NUL record: name from 0, realName from 31, city from
// 116. Each replace swaps equal lengths, so the record keeps its size. The caller must keep a text
// within its field, 31 bytes for name and 21 for realName, or it runs into the next one.
std::string UserRecord(const std::string& name, const std::string& realName, const std::string& city) {
  std::string record(WwivUserRecordSize, '\0');
  record.replace(0, name.size(), name);
  record.replace(31, realName.size(), realName);
  // The count 6 makes the two NULs part of the replacement. Without it the text would end after
  // W1AW, and the fields behind would slide two bytes towards the start.
  record.replace(52, 6, "W1AW\0\0", 6);    // callsign
  record.replace(59, 12, "555-555-0100");  // phone
  record.replace(85, 13, "1 Main Street");
  record.replace(116, city.size(), city);
  record.replace(147, 2, "CA");
  return record;
}

// A user is listed when bit 0x0001 is set, bit 0x0004 is clear and the number is above 0. So
// 0x0005 lists nobody although the node is online, and 0x0000 hides the 7 that was left behind.
TEST(WwivRecords, OnlyANodeFlaggedOnlineAndVisibleListsItsUser) {
  const struct {
    int16_t user;
    uint16_t flags;
    uint16_t listed;
  } cases[] = {
      {.user = 7, .flags = 0x0001, .listed = 7},  // online
      {.user = 7, .flags = 0x0003, .listed = 7},  // online and open to messages
      // hung up: the user number stays behind
      {.user = 7, .flags = 0x0000, .listed = 0},
      {.user = 7, .flags = 0x0002, .listed = 0},
      {.user = 7, .flags = 0x0005, .listed = 0},  // invisible
      // no user
      {.user = -1, .flags = 0x0001, .listed = 0},
      {.user = 0, .flags = 0x0001, .listed = 0},
      {.user = 0x0102, .flags = 0x0001, .listed = 0x0102},  // little-endian
  };
  for (const auto& [user, flags, listed] : cases) {
    // Record 0 is unused; node 1 is the second record.
    std::vector<WwivInstance> instances =
        DecodeInstanceFile(InstanceRecord(0, 9, 0x0001) + InstanceRecord(1, user, flags));
    // Record 0 says here that user 9 is online, so a decoder that kept it would return two
    // entries.
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0].flags, flags);
    EXPECT_EQ(ListedUserOnInstance(instances[0]), listed) << "user " << user << " flags " << flags;
  }
}

TEST(WwivRecords, InstanceFileHoldsWholeRecordsOnly) {
  const std::string file =
      InstanceRecord(0, 0, 0) + InstanceRecord(1, 2, 1) + InstanceRecord(2, 0, 0) + std::string(40, '\x01');
  // Node 2 has no user but keeps its entry, so the index plus one stays the node number. The 40
  // bytes at the end are too few for a record and are dropped.
  EXPECT_EQ(DecodeInstanceFile(file), (std::vector<WwivInstance>{{2, 1}, {0, 0}}));
  EXPECT_TRUE(DecodeInstanceFile(InstanceRecord(0, 0, 0)).empty()) << "record 0 alone is no node";
  EXPECT_TRUE(DecodeInstanceFile("").empty());
}

TEST(WwivRecords, NamesAndCitiesComeFromTheirFields) {
  EXPECT_EQ(DecodeWwivUserRecord(UserRecord("CARL DORN", "Carl Dorn", "Cork")),
            (BbsUser{"CARL DORN", "Carl Dorn", "Cork"}));
  // Thirty and twenty characters are the longest texts that leave room for a closing NUL in fields
  // of 31 and 21 bytes.
  EXPECT_EQ(DecodeWwivUserRecord(UserRecord(std::string(30, 'A'), std::string(20, 'b'), "")),
            (BbsUser{std::string(30, 'A'), std::string(20, 'b'), ""}));
  // A field that fills its place with no NUL ends there, not in the next field.
  std::string full = UserRecord("", "", "");
  full.replace(0, 31, std::string(31, 'N'));
  EXPECT_EQ(DecodeWwivUserRecord(full).alias, std::string(31, 'N'));
  EXPECT_EQ(DecodeWwivUserRecord(""), BbsUser{});
}

// ---- a board on disk ----------------------------------------------------------------------

class WwivBoard : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    for (const char* folder : {"wwiv", "wwiv/data", "bbs"})
      ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    Write("wwiv/data/user.lst", UserRecord("", "", "") + UserRecord("ANN WALKER", "Ann Walker", "Lyon") +
                                    UserRecord("CARLOS", "Carl Dorn", "Cork") +
                                    UserRecord("DORA", "Dora Fenn", "Bath"));
    // Node 1: Carl; 2: Ann hung up; 3: Dora, invisible; 4: user 9, who has no record; 5: Ann.
    Write("wwiv/data/instance.dat", InstanceRecord(0, 0, 0) + InstanceRecord(1, 2, 3) +
                                        InstanceRecord(2, 1, 0) + InstanceRecord(3, 3, 5) +
                                        InstanceRecord(4, 9, 1) + InstanceRecord(5, 1, 1));
    options.systemDirectory = directory + "bbs/";
    options.extensionDirectory = directory + "bbs/";
  }

  HostOptions options;
  // One entry per node, in node order: nodes 2, 3 and 4 stay as empty entries so that Ann remains
  // at index 4, which is node 5.
  const std::vector<OnlineRecord> byAlias{{"CARLOS", "Cork"}, {}, {}, {}, {"ANN WALKER", "Lyon"}};
  const std::vector<OnlineRecord> byRealName{{"Carl Dorn", "Cork"}, {}, {}, {}, {"Ann Walker", "Lyon"}};
};

TEST_F(WwivBoard, ReadsWhoIsOnEveryNode) {
  std::string error;
  EXPECT_EQ(ReadWwivOnline(directory + "wwiv", HostOptions::Name::Alias, error), byAlias);
  EXPECT_EQ(ReadWwivOnline(directory + "wwiv/", HostOptions::Name::Real, error), byRealName);
  EXPECT_EQ(error, "");
  // The bbs folder has no data folder, so the list is empty and the error carries the path and the
  // system's reason.
  EXPECT_TRUE(ReadWwivOnline(directory + "bbs", HostOptions::Name::Alias, error).empty());
  EXPECT_EQ(error, "cannot read " + directory + "bbs/data/instance.dat: " + std::strerror(ENOENT));
}

TEST_F(WwivBoard, RefreshReplacesOnlineProWhenTheSettingsNameTheBoard) {
  const struct {
    std::string settings;
    std::optional<HostOptions::Name> name;
    std::vector<OnlineRecord> listed;
  } cases[] = {
      {"WwivDir = ../wwiv\r\n", std::nullopt, byAlias},  // as WWIV shows its callers
      {"WwivDir = " + directory + "wwiv\r\n", HostOptions::Name::Real, byRealName},
  };
  // A relative WwivDir is taken from the system directory: ../wwiv seen from bbs/ is the folder
  // beside it. With no name setting the aliases are listed.
  for (const auto& [settings, name, listed] : cases) {
    Write("bbs/ONLINE.PRO", std::string(64 * 8, 'x'));
    Write("bbs/VELDRIN.INI", "Language = 1\r\n" + settings);
    options.name = name;
    IniFiles run;
    // The old content must be gone afterwards: the file read back has to equal the five entries
    // and nothing more.
    EXPECT_EQ(RefreshOnlineFromWwiv(options, run), "") << settings;
    EXPECT_EQ(ReadOnlineFile(directory + "bbs/ONLINE.PRO"), listed) << settings;
  }
}

// Without WwivDir there is nothing to do and no error. With a board that cannot be read the error
// is returned, and the old ONLINE.PRO stays byte for byte.
TEST_F(WwivBoard, RefreshLeavesOnlineProAloneOtherwise) {
  const std::string kept(64, 'x');
  const struct {
    std::string settings;
    std::string error;
  } cases[] = {
      {"Language = 1\r\n", ""},
      {"WwivDir = ../bbs\r\n",
       "cannot read " + directory + "bbs/../bbs/data/instance.dat: " + std::strerror(ENOENT)},
  };
  for (const auto& [settings, error] : cases) {
    Write("bbs/ONLINE.PRO", kept);
    Write("bbs/VELDRIN.INI", settings);
    IniFiles run;
    EXPECT_EQ(RefreshOnlineFromWwiv(options, run), error) << settings;
    EXPECT_EQ(Content("bbs/ONLINE.PRO"), kept) << settings;
  }
}

}  // namespace
