// SPDX-License-Identifier: MIT
#include "host/bbs/synchronet_telegram.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/bbs/synchronet_online.hpp"
#include "tests/host/scratch_directory.hpp"
#include "tests/host/sent_messages.hpp"

namespace {

// A node.dab record as Synchronet writes one: status, errors, action, useron, connection,
// misc, aux, extaux.
std::string NodeRecord(uint8_t status, uint16_t user, uint16_t misc = 0) {
  std::string record(SynchronetNodeRecordSize, '\0');
  record[0] = static_cast<char>(status);
  // Action, connection and aux are not 0, so that comparing whole records notices a flagging that
  // touches more than misc.
  record[2] = '\x07';
  record[3] = static_cast<char>(user & 0xFF);
  record[4] = static_cast<char>(user >> 8);
  record[5] = '\xff';
  record[6] = '\xff';
  record[7] = static_cast<char>(misc & 0xFF);
  record[8] = static_cast<char>(misc >> 8);
  record[9] = '\x2a';
  return record;
}

std::string UserRecord(const std::string& alias, const std::string& realName, const std::string& location) {
  // The six tabs after the second alias leave fields 4 to 8 empty and put the location in field 9.
  std::string record = "1\t" + alias + "\t" + realName + "\t" + alias + "\t\t\t\t\t\t" + location;
  record.resize(SynchronetUserRecordSize - 1, '\t');
  return record + "\n";
}

// 27 bytes for any alias of up to 25 characters; a longer one would wrap the unsigned subtraction.
std::string NameRecord(const std::string& alias) {
  return alias + std::string(25 - alias.size(), '\x03') + "\r\n";
}

class SynchronetTelegrams : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    for (const char* folder : {"ctrl", "data", "data/user", "data/msgs"})
      ASSERT_EQ(mkdir((directory + folder).c_str(), 0755), 0);
    // The order gives the user numbers the nodes below refer to: Ann 1, Carl 2, Dora 3, the same
    // in both files.
    Write("data/user/name.dat", NameRecord("annw") + NameRecord("carl") + NameRecord("dora"));
    Write("data/user/user.tab", UserRecord("annw", "Ann Walker", "Lyon") +
                                    UserRecord("carl", "Carl Dorn", "Cork") +
                                    UserRecord("dora", "Dora Fenn", "Bath"));
    // Node 1: Ann; 2: Carl; 3: Carl logged off (useron kept); 4: Carl, quiet, a telegram
    // already flagged; 5: Dora, anonymous; 6: Carl again, quiet.
    nodes = NodeRecord(3, 1) + NodeRecord(3, 2) + NodeRecord(0, 2) + NodeRecord(4, 2, 0x0008) +
            NodeRecord(3, 3, 0x0001) + NodeRecord(4, 2);
    Write("ctrl/node.dab", nodes);
  }

  // Gives back the error text, "" when all went well. One directory is passed without a final
  // slash and the other with it, so both forms are exercised.
  std::string Send(uint16_t user, const std::string& text) {
    return SendSynchronetTelegram(directory + "ctrl", directory + "data/", user, text);
  }
  // The raw record of a node, numbered from 1: node 2 starts one record length into the file.
  std::string Node(int number) {
    return Content("ctrl/node.dab").substr((number - 1) * SynchronetNodeRecordSize, SynchronetNodeRecordSize);
  }

  // The node file as SetUp wrote it, to compare the untouched records with later.
  std::string nodes;
};

TEST_F(SynchronetTelegrams, TheTextIsAppendedAndEveryNodeTheUserIsOnIsFlagged) {
  EXPECT_EQ(Send(2, "first"), "");
  // The second telegram is added after the first, and setting the flag again leaves it set.
  EXPECT_EQ(Send(2, "second"), "");
  EXPECT_EQ(Content("data/msgs/0002.msg"), "first\r\nsecond\r\n");
  EXPECT_EQ(Node(2), NodeRecord(3, 2, 0x0008)) << "in use: flagged, the rest of the record kept";
  EXPECT_EQ(Node(6), NodeRecord(4, 2, 0x0008)) << "quiet: flagged";
  EXPECT_EQ(Node(4), NodeRecord(4, 2, 0x0008)) << "already flagged";
  // Node 3 still holds Carl's number but is logged off, so it stays unflagged like the nodes of
  // the other two callers.
  for (int other : {1, 3, 5})
    EXPECT_EQ(Node(other), nodes.substr((other - 1) * SynchronetNodeRecordSize, SynchronetNodeRecordSize))
        << "node " << other;
  EXPECT_FALSE(Content("data/msgs/0001.msg").size());
}

TEST_F(SynchronetTelegrams, ANodeLockedByTheBoardIsFlaggedOnceItIsFree) {
  // The child writes a byte here once it has tried for its lock. Without that signal the telegram
  // could be sent before the record is locked, and the test would prove nothing.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // The lock needs a process of its own: fcntl locks belong to a process and never conflict within
  // one.
  const pid_t board = fork();
  if (board == 0) {
    // Synchronet writing node 2: its record locked for a moment.
    const int file = open((directory + "ctrl/node.dab").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = SynchronetNodeRecordSize;
    lock.l_len = SynchronetNodeRecordSize;
    fcntl(file, F_SETLK, &lock);
    (void)!write(ready[1], "x", 1);
    usleep(100000);
    // Leaving ends the lock. _exit runs no destructors, so the child does not remove the scratch
    // directory its parent still uses.
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(Send(2, "while locked"), "");
  waitpid(board, nullptr, 0);
  EXPECT_EQ(Node(2), NodeRecord(3, 2, 0x0008));
  close(ready[0]);
  close(ready[1]);
}

TEST_F(SynchronetTelegrams, WhatCannotBeWrittenIsSaid) {
  // The link points to a file that does not exist, so an open that followed it while creating
  // would leave "elsewhere" behind.
  ASSERT_EQ(symlink((directory + "elsewhere").c_str(), (directory + "data/msgs/0002.msg").c_str()), 0);
  EXPECT_NE(Send(2, "x").find("cannot open " + directory + "data/msgs/0002.msg"), std::string::npos);
  EXPECT_FALSE(Content("elsewhere").size()) << "never through a symlink";
  EXPECT_NE(SendSynchronetTelegram(directory + "ctrl", directory + "none", 1, "x").find("cannot open"),
            std::string::npos);
}

TEST_F(SynchronetTelegrams, TheCallersTheMessagesAreForAreToldByTheirUserNumbers) {
  const struct {
    const char* what;
    std::vector<SentMessage> sent;  // by Ann (annw) on node 1
    HostOptions::Name name;
    std::vector<std::string> telegramFiles;  // of users 1, 2, 3
  } cases[] = {
      {"by line: Carl on node 2", {{2, ""}}, HostOptions::Name::Alias, {"", "T\r\n", ""}},
      {"by name, the alias listed", {{3, "CARL"}}, HostOptions::Name::Alias, {"", "T\r\n", ""}},
      {"by name, the real name listed", {{3, "carl dorn"}}, HostOptions::Name::Real, {"", "T\r\n", ""}},
      {"by name, not as listed", {{3, "carl dorn"}}, HostOptions::Name::Alias, {"", "", ""}},
      {"quiet, anonymous, logged off, the sender",
       {{4, ""}, {5, ""}, {3, ""}, {1, ""}},
       HostOptions::Name::Alias,
       {"", "", ""}},
      {"into the mailbox of the alias listed", {{0, "Carl"}}, HostOptions::Name::Alias, {"", "T\r\n", ""}},
      {"into the mailbox of the real name listed",
       {{0, "CARL DORN"}},
       HostOptions::Name::Real,
       {"", "T\r\n", ""}},
      {"into the mailbox of a name not listed", {{0, "Carl Dorn"}}, HostOptions::Name::Alias, {"", "", ""}},
      {"into the mailbox of an anonymous caller", {{0, "dora"}}, HostOptions::Name::Alias, {"", "", ""}},
  };
  int number = 0;
  for (const auto& [what, sent, name, telegramFiles] : cases) {
    // Telegrams are appended, so a file left from the case before would add its text to this one.
    for (const char* file : {"data/msgs/0001.msg", "data/msgs/0002.msg", "data/msgs/0003.msg"})
      unlink((directory + file).c_str());
    // A new system directory for each case, bbs1, bbs2 and so on, keeps the messages of earlier
    // cases out.
    const std::string system = directory + "bbs" + std::to_string(++number) + "/";
    ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((system + "VELDRIN").c_str(), 0755), 0);
    // The order matters: the state before sending is what lets TellOnSynchronet know which
    // messages are new.
    const MessageFiles before = LookAtMessageFiles(system, 8);
    SendMessages(system, sent, "annw", 1);
    EXPECT_EQ(TellOnSynchronet(directory + "ctrl", directory + "data", name, before, "annw", 1, "T"), "")
        << what;
    EXPECT_EQ((std::vector<std::string>{Content("data/msgs/0001.msg"), Content("data/msgs/0002.msg"),
                                        Content("data/msgs/0003.msg")}),
              telegramFiles)
        << what;
  }
}

}  // namespace
