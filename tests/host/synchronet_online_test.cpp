// SPDX-License-Identifier: MIT
#include "host/bbs/synchronet_online.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/scratch_directory.hpp"

namespace {

using namespace std::string_literals;

// ---- Synchronet's records, as a running board writes them ---------------------------------

std::string NodeRecord(uint8_t status, uint16_t user, uint16_t misc = 0) {
  // The record has its full size from the start, because the decoder drops a partial one; bytes
  // not set below stay 0.
  std::string record(SynchronetNodeRecordSize, '\0');
  record[0] = static_cast<char>(status);
  // Errors, action and connection are not 0, so that a decoder reading at a wrong offset gives a
  // wrong status or user.
  record[1] = '\x05';  // errors
  record[2] = '\x07';  // action
  // Low byte first: user 0x0102 puts 0x02 at offset 3 and 0x01 at offset 4.
  record[3] = static_cast<char>(user & 0xFF);
  record[4] = static_cast<char>(user >> 8);
  record[5] = '\x10';  // connection
  record[7] = static_cast<char>(misc & 0xFF);
  record[8] = static_cast<char>(misc >> 8);
  return record;
}

// An alias padded with 0x03 to 25 characters, then CR LF: 27 bytes for any name, so records can be
// joined into a file. The alias must not be longer than 25, or the unsigned subtraction wraps to a
// huge count.
std::string NameRecord(const std::string& alias) {
  return alias + std::string(25 - alias.size(), '\x03') + "\r\n";
}

// Fields 0 (the number) to 9, then the rest of a record padded with tabs up to its LF.
std::string UserRecord(const std::string& alias, const std::string& realName, const std::string& location) {
  // Two tabs in a row leave field 7 empty, so the location is found in field 9 only when empty
  // fields are counted too.
  std::string record = "1\t" + alias + "\t" + realName + "\t" + alias + "\tnote\t127.0.0.1\tlocalhost\t\t" +
                       "1 Main Street\t" + location + "\t69001\t555-0100\t19800101";
  // One byte is left for the LF. The resize would also cut a record that is too long, so the
  // length is the same for any input.
  record.resize(SynchronetUserRecordSize - 1, '\t');
  return record + "\n";
}

TEST(SynchronetRecords, OnlyANodeInUseOrQuietHasItsUserOnline) {
  const struct {
    uint8_t status;
    uint16_t online;
  } cases[] = {
      {.status = 0, .online = 0},       // waiting (useron keeps the last caller)
      {.status = 1, .online = 0},       // logging on
      {.status = 2, .online = 0},       // new user
      {.status = 3, .online = 0x0102},  // in use
      {.status = 4, .online = 0x0102},  // quiet
      // offline, netting, events, logging out
      {.status = 5, .online = 0},
      {.status = 6, .online = 0},
      {.status = 7, .online = 0},
      {.status = 8, .online = 0},
      {.status = 9, .online = 0},
      {.status = 10, .online = 0},
  };
  for (const auto& [status, online] : cases) {
    // The two bytes of 0x0102 differ, so reading them in the wrong order would give 0x0201 and
    // fail.
    std::vector<SynchronetNode> nodes = DecodeNodeFile(NodeRecord(status, 0x0102));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0], (SynchronetNode{status, 0x0102})) << "the user number is little-endian";
    // `int{status}` prints the number; a uint8_t would be streamed as a character.
    EXPECT_EQ(UserOnNode(nodes[0]), online) << "status " << int{status};
  }
}

// Synchronet's own list shows callers a quiet node as waiting for a call, and an anonymous
// caller as nobody; the list does the same.
TEST(SynchronetRecords, TheListShowsOnlyANodeInUseThatIsNotAnonymous) {
  const struct {
    uint8_t status;
    uint16_t misc;
    uint16_t listed;
  } cases[] = {
      {.status = 3, .misc = 0x0000, .listed = 0x0102},  // in use
      {.status = 3, .misc = 0x0008, .listed = 0x0102},  // with a telegram waiting
      // anonymous
      {.status = 3, .misc = 0x0001, .listed = 0},
      {.status = 3, .misc = 0x0009, .listed = 0},
      {.status = 4, .misc = 0x0000, .listed = 0},  // quiet
      {.status = 0, .misc = 0x0000, .listed = 0},  // waiting for a call
  };
  // 0x0009 carries both bits: the anonymous one hides the caller whatever else is set, while
  // 0x0008 alone hides nobody.
  for (const auto& [status, misc, listed] : cases) {
    std::vector<SynchronetNode> nodes = DecodeNodeFile(NodeRecord(status, 0x0102, misc));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].misc, misc) << "misc is little-endian";
    EXPECT_EQ(ListedUserOnNode(nodes[0]), listed) << "status " << int{status} << " misc " << misc;
  }
}

TEST(SynchronetRecords, NodeFileHoldsWholeRecordsOnly) {
  // Three bytes of a fourth record follow the three whole ones and must be ignored. The `s` suffix
  // keeps the two NULs, where a plain literal would end at the first.
  std::string bytes = NodeRecord(3, 7) + NodeRecord(0, 0) + NodeRecord(4, 65535) + "\x03\0\0"s;
  EXPECT_EQ(DecodeNodeFile(bytes), (std::vector<SynchronetNode>{{3, 7}, {0, 0}, {4, 65535}}));
  EXPECT_TRUE(DecodeNodeFile("").empty());
}

TEST(SynchronetRecords, NamesAndLocationsComeFromTheirFields) {
  // An alias of 25 characters fills its field and has no 0x03 to end it; a record cut short and
  // filled with NULs ends at the first of them; an empty record gives an empty name.
  const struct {
    std::string record;
    std::string alias;
  } names[] = {
      {NameRecord("Ann Walker"), "Ann Walker"},
      {NameRecord(std::string(25, 'A')), std::string(25, 'A')},
      {NameRecord(""), ""},
      {"Carl\0\0\0"s, "Carl"},
      {"", ""},
  };
  for (const auto& [record, alias] : names) EXPECT_EQ(DecodeNameRecord(record), alias);

  EXPECT_EQ(DecodeUserRecord(UserRecord("annw", "Ann Walker", "Lyon")),
            (BbsUser{"annw", "Ann Walker", "Lyon"}));
  EXPECT_EQ(DecodeUserRecord("7\tboris\tBoris Keller\r\n"), (BbsUser{"boris", "Boris Keller", ""}))
      << "a short record has no location";
  EXPECT_EQ(DecodeUserRecord(""), BbsUser{});
}

TEST(SynchronetRecords, TheListNamesTheCallerAsTheDropFileDoes) {
  using Name = HostOptions::Name;
  // The name not chosen stands in when the chosen one is empty: Name::Real with no real name shows
  // "annw", and Name::Alias with no alias shows "Ann Walker".
  const struct {
    BbsUser user;
    Name choice;
    OnlineRecord shown;
  } cases[] = {
      {{"annw", "Ann Walker", "Lyon"}, Name::Real, {"Ann Walker", "Lyon"}},
      {{"annw", "Ann Walker", "Lyon"}, Name::Alias, {"annw", "Lyon"}},
      {{"annw", "", ""}, Name::Real, {"annw", ""}},
      {{"", "Ann Walker", "Lyon"}, Name::Alias, {"Ann Walker", "Lyon"}},
  };
  for (const auto& [user, choice, shown] : cases) EXPECT_EQ(OnlineRecordOfUser(user, choice), shown);
}

// ---- a board on disk ----------------------------------------------------------------------

class SynchronetBoard : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // mkdir makes one level at a time, so each parent comes before its children.
    for (const char* folder : {"sbbs", "sbbs/ctrl", "sbbs/data", "sbbs/data/user", "bbs"}) {
      ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    }
    // A user's number is the position of the record, from 1, in both files: Ann is 1, Boris 2,
    // Cleo 3. The two files must keep the same order, and the node records below refer to these
    // numbers.
    Write("sbbs/data/user/name.dat", NameRecord("annw") + NameRecord("boris") + NameRecord("cleo"));
    Write("sbbs/data/user/user.tab", UserRecord("annw", "Ann Walker", "Lyon") +
                                         UserRecord("boris", "Boris Keller", "Hamburg") +
                                         UserRecord("cleo", "Cleo Martin", "Oslo"));
    // Node 1: Boris; 2: Ann logged off (useron kept); 3: Cleo, quiet; 4: a user with no
    // record; 5: Ann, anonymous; 6: Cleo.
    Write("sbbs/ctrl/node.dab", NodeRecord(3, 2) + NodeRecord(0, 1) + NodeRecord(4, 3) + NodeRecord(3, 9) +
                                    NodeRecord(3, 1, 0x0001) + NodeRecord(3, 3));
    options.systemDirectory = directory + "bbs/";
    options.extensionDirectory = directory + "bbs/";
  }

  HostOptions options;
  // One entry for each of the six nodes, so that the position tells the node. Nodes 2 to 5 are
  // empty: logged off, quiet, a user number without a record, anonymous.
  const std::vector<OnlineRecord> online{{"Boris Keller", "Hamburg"}, {}, {}, {}, {},
                                         {"Cleo Martin", "Oslo"}};
  // As Synchronet shows its callers, by default.
  const std::vector<OnlineRecord> onlineByAlias{{"boris", "Hamburg"}, {}, {}, {}, {}, {"cleo", "Oslo"}};
};

TEST_F(SynchronetBoard, ReadsWhoIsOnEveryNode) {
  std::string error;
  EXPECT_EQ(
      ReadSynchronetOnline(directory + "sbbs/ctrl", directory + "sbbs/data", HostOptions::Name::Real, error),
      online);
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadSynchronetOnline(directory + "sbbs/ctrl", directory + "sbbs/data", HostOptions::Name::Alias,
                                 error)[0],
            (OnlineRecord{"boris", "Hamburg"}));
}

TEST_F(SynchronetBoard, RefreshReplacesOnlineProWhenTheSettingsNameTheBoard) {
  // Stale content to begin with, so a refresh that wrote nothing, or wrote over only a part, would
  // show.
  Write("bbs/ONLINE.PRO", std::string(64 * 6, 'x'));
  // SbbsCtrl is relative and counts from bbs/, the directory of the settings; SbbsData is
  // absolute. Both forms must work, and neither needs a final slash.
  Write("bbs/VELDRIN.INI",
        "Language = 1\r\nSbbsCtrl = ../sbbs/ctrl\r\nSbbsData = " + directory + "sbbs/data\r\n");
  IniFiles run;
  EXPECT_EQ(RefreshOnlineFromSynchronet(options, run), "");
  EXPECT_EQ(ReadOnlineFile(directory + "bbs/ONLINE.PRO"), onlineByAlias)
      << "one record per node, the stale ones gone";
  // The first refresh ran with the default choice of name, the alias; only this option changes for
  // the second.
  options.name = HostOptions::Name::Real;
  EXPECT_EQ(RefreshOnlineFromSynchronet(options, run), "");
  EXPECT_EQ(ReadOnlineFile(directory + "bbs/ONLINE.PRO"), online) << "--name real";
}

TEST_F(SynchronetBoard, RefreshLeavesOnlineProAloneOtherwise) {
  const std::string kept(64, 'x');
  // Settings that name no board are no error, just nothing to do. Naming only one of the two
  // directories is an error, and so is a control directory without node.dab, as in the last case.
  // Whatever the outcome, the old list must survive.
  const struct {
    std::string settings;
    std::string error;
  } cases[] = {
      {"", ""},
      {"Language = 1\r\n", ""},
      {"SbbsCtrl = ../sbbs/ctrl\r\n", "VELDRIN.INI names only one of SbbsCtrl and SbbsData"},
      {"SbbsCtrl = ../sbbs\r\nSbbsData = ../sbbs/data\r\n",
       "cannot read " + directory + "bbs/../sbbs/node.dab: " + std::strerror(ENOENT)},
  };
  for (const auto& [settings, error] : cases) {
    // Written anew for each case, so that one case that changed the file cannot make the next ones
    // fail.
    Write("bbs/ONLINE.PRO", kept);
    Write("bbs/VELDRIN.INI", settings);
    IniFiles run;
    EXPECT_EQ(RefreshOnlineFromSynchronet(options, run), error) << settings;
    EXPECT_EQ(Content("bbs/ONLINE.PRO"), kept) << settings;
  }
}

}  // namespace
