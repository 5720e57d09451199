// SPDX-License-Identifier: MIT
#include "host/core/sysop_note.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <string>

#include "tests/host/scratch_directory.hpp"

namespace {

// A stand-in for the system log: a datagram socket bound in the scratch directory.
class StandInLog : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    path = directory + "log";
    log = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(log, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override { close(log); }

  // The next datagram, or "" when none comes within five seconds.
  std::string Received() const {
    pollfd ready{log, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) return "";
    char buffer[4096];
    const ssize_t size = recv(log, buffer, sizeof buffer, 0);
    return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : "";
  }

  std::string path;
  int log = -1;
};

TEST_F(StandInLog, ANoteIsOneLineOfFacilityUserLevelWarningFromVeldrin) {
  SendToSystemLog("the directory /srv/bbs/VELDRIN/ is missing", path.c_str());
  const std::string line = Received();
  const std::string expected = R"(<12>[A-Z][a-z]{2} [ 1-3][0-9] \d\d:\d\d:\d\d veldrin\[)" +
                               std::to_string(getpid()) + R"(\]: the directory /srv/bbs/VELDRIN/ is missing)";
  EXPECT_TRUE(std::regex_match(line, std::regex(expected))) << line;
}

TEST_F(StandInLog, ControlCharactersOfANoteArriveInert) {
  SendToSystemLog("cannot read /srv/\x1b[2J\nONLINE.PRO", path.c_str());
  const std::string line = Received();
  EXPECT_NE(line.find("]: cannot read /srv/?[2J?ONLINE.PRO"), std::string::npos) << line;
}

// A log that is not there, or one that reads nothing (its queue fills after a few hundred
// notes), loses the note at once: a blocking send would hang here until the test's timeout.
TEST_F(StandInLog, NoLogOrAFullOneNeverHoldsTheRun) {
  SendToSystemLog("nobody listens", (directory + "none").c_str());
  for (int note = 0; note < 10000; ++note) SendToSystemLog(std::string(1000, 'x'), path.c_str());
  EXPECT_NE(Received().find("]: xxx"), std::string::npos);
}

}  // namespace
