// SPDX-License-Identifier: MIT
#include "host/bbs/wwiv_message.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/bbs/wwiv_online.hpp"
#include "tests/host/scratch_directory.hpp"
#include "tests/host/sent_messages.hpp"

namespace {

// Checks how a message for a WWIV node is turned into JSON, stored as a new file in that node's
// scratch directory, and sent to the nodes whose listed caller it concerns. The fixture builds a
// small board on disk with three callers on three nodes. In the last test the order counts:
// LookAtMessageFiles runs before SendMessages writes, and TellOnWwiv is then given that earlier
// look.
TEST(WwivMessages, TheFileHoldsTheFieldsAsWwivWritesThem) {
  const WwivInstanceMessage message{1, 2, 3, 1767000000,
                                    "Veldrin: J\x81rgen \"JJ\" \\ sent\x1b[2J\t you a message."};
  EXPECT_EQ(WwivInstanceMessageJson(message),
            "{\n"
            "    \"message_type\": \"system\",\n"
            "    \"from_instance\": 1,\n"
            "    \"from_user\": 2,\n"
            "    \"dest_inst\": 3,\n"
            "    \"daten\": 1767000000,\n"
            "    \"message\": \"Veldrin: J\x81rgen \\\"JJ\\\" \\\\ sent\\u001b[2J\\u0009 you a message.\"\n"
            "}");
}

class WwivBoardMessages : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    for (const char* folder : {"data", "e", "e/1", "e/1/scratch", "e/2", "e/2/scratch", "e/3", "e/3/scratch"})
      ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    // An all-NUL record 0 goes first, so that a record's index is the user number: ANN WALKER
    // lands at 1.
    std::string users(WwivUserRecordSize, '\0');
    for (const char* name : {"ANN WALKER", "CARLOS", "DORA"}) {
      std::string record(WwivUserRecordSize, '\0');
      record.replace(0, std::string(name).size(), name);
      users += record;
    }
    Write("data/user.lst", users);
    // Node 1: Ann (user 1); 2: Carl (user 2); 3: Dora (user 3), invisible.
    std::string instances(WwivInstanceRecordSize, '\0');
    for (const auto& [user, flags] : std::vector<std::pair<char, char>>{{1, 1}, {2, 3}, {3, 5}}) {
      std::string record(WwivInstanceRecordSize, '\0');
      // Both numbers are two bytes, low byte first; the high bytes stay NUL, which is enough for
      // these small values.
      record[2] = user;
      record[4] = flags;
      instances += record;
    }
    Write("data/instance.dat", instances);
  }
};

TEST_F(WwivBoardMessages, EachMessageIsANewFileInTheNodesScratchDirectory) {
  Write("e/2/scratch/msg0.json", "an earlier one, not yet read");
  const WwivInstanceMessage message{1, 1, 2, 1767000000, "hello"};
  EXPECT_EQ(SendWwivInstanceMessage(directory, message), "");
  // Sending the same message again takes the next free number, msg2.json, instead of replacing
  // msg1.json.
  EXPECT_EQ(SendWwivInstanceMessage(directory, message), "");
  EXPECT_EQ(Content("e/2/scratch/msg0.json"), "an earlier one, not yet read");
  EXPECT_EQ(Content("e/2/scratch/msg1.json"), WwivInstanceMessageJson(message));
  EXPECT_EQ(Content("e/2/scratch/msg2.json"), WwivInstanceMessageJson(message));
  EXPECT_NE(SendWwivInstanceMessage(directory, {1, 1, 7, 0, "x"})
                .find("cannot make " + directory + "e/7/scratch/msg0.json"),
            std::string::npos);
}

TEST_F(WwivBoardMessages, TheCallersTheMessagesAreForAreToldOnTheirNodesFromTheSender) {
  const struct {
    const char* what;
    std::vector<SentMessage> sent;  // by Ann on node 1
    std::vector<int> toldNodes;
  } cases[] = {
      {"by name, on another line than the caller's", {{3, "carlos"}}, {2}},
      {"by line: an invisible caller is listed as nobody; not the sender", {{3, ""}, {1, ""}}, {}},
      {"into the mailbox of the caller listed", {{0, "Carlos"}}, {2}},
      {"into the mailbox of an invisible caller", {{0, "DORA"}}, {}},
  };
  int number = 0;
  for (const auto& [what, sent, toldNodes] : cases) {
    // Cleared so that a told node gets msg0.json again in this case; a file that is not there does
    // no harm here.
    for (const char* file : {"e/1/scratch/msg0.json", "e/2/scratch/msg0.json", "e/3/scratch/msg0.json"})
      unlink((directory + file).c_str());
    // A new system directory for each case keeps the messages of earlier cases out of the look
    // taken before sending.
    const std::string system = directory + "bbs" + std::to_string(++number) + "/";
    ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((system + "VELDRIN").c_str(), 0755), 0);
    const MessageFiles before = LookAtMessageFiles(system, 8);
    SendMessages(system, sent, "ANN WALKER", 1);
    EXPECT_EQ(TellOnWwiv(directory, HostOptions::Name::Alias, before, "ANN WALKER", 1, "T"), "") << what;
    for (int node = 1; node <= 3; ++node) {
      const std::string json = Content("e/" + std::to_string(node) + "/scratch/msg0.json");
      if (std::find(toldNodes.begin(), toldNodes.end(), node) == toldNodes.end()) {
        EXPECT_EQ(json, "") << what << ": node " << node;
        continue;
      }
      EXPECT_NE(json.find("\"from_instance\": 1,\n    \"from_user\": 1,\n    \"dest_inst\": " +
                          std::to_string(node) + ","),
                std::string::npos)
          << what << ": " << json;
      EXPECT_NE(json.find("\"message\": \"T\""), std::string::npos) << what << ": " << json;
    }
  }
}

}  // namespace
