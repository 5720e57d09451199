// SPDX-License-Identifier: MIT
#include "host/line/remote_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr HostTime At(std::chrono::milliseconds since) { return HostTime(since); }

// A caller on one end of a socket pair; the line under test owns the other end.
class RemoteLineOnSocket : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
  void TearDown() override {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
  }
  RemoteLine::Settings Settings(bool telnet, KeyDialect keys) { return {ends[1], ends[1], telnet, keys}; }
  void CallerSends(const std::string& bytes) {
    ASSERT_EQ(write(ends[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string CallerReceives() {
    std::string received;
    char buffer[1024];
    ssize_t count;
    while ((count = recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      received.append(buffer, static_cast<size_t>(count));
    return received;
  }
  static std::string DoorReads(RemoteLine& line) {
    std::string bytes;
    for (int16_t byte; (byte = line.takeByte()) >= 0;) bytes.push_back(static_cast<char>(byte));
    return bytes;
  }
  void HangUp() {
    close(ends[0]);
    ends[0] = -1;
  }
  int ends[2] = {-1, -1};
};

TEST_F(RemoteLineOnSocket, TelnetCommandsNeverReachTheDoor) {
  RemoteLine line(Settings(true, KeyDialect::AnsiBbs));
  EXPECT_NE(CallerReceives(), "") << "the opening offer";
  CallerSends(
      "\xff\xfd\x01"
      "a\xff\xff"
      "b\xff\xfa\x18\x00xterm\xff\xf0"
      "c\r\n"s);
  EXPECT_TRUE(line.pump(HostTime{}));
  EXPECT_EQ(DoorReads(line),
            "a\xff"
            "bc\r");
}

// A caller whose telnet names a SyncTERM-class terminal has DEL as Delete from the first key,
// even where its terminal does not answer the device-attributes query.
TEST_F(RemoteLineOnSocket, TheDialectOfATerminalTelnetNames) {
  RemoteLine::Settings settings = Settings(true, KeyDialect::Auto);
  settings.identifyTerminal = true;
  RemoteLine line(settings);
  EXPECT_NE(CallerReceives().find("\xff\xfd\x18"), std::string::npos) << "DO TERMINAL-TYPE";
  CallerSends("\xff\xfb\x18"s);
  line.pump(HostTime{});
  EXPECT_EQ(CallerReceives(), "\xff\xfa\x18\x01\xff\xf0"s) << "SEND";
  CallerSends("\xff\xfa\x18\x00SyncTERM\xff\xf0\x7f"s);
  line.pump(HostTime{});
  EXPECT_EQ(DoorReads(line), "") << "the key waits for the terminal's answer";
  line.pump(At(TerminalIdentification::AnswerWait));
  EXPECT_EQ(DoorReads(line), "\x7f");
}

// The terminal is asked on any line; its answer decides what DEL is for the keys typed before
// it came, and the door never reads the answer itself.
TEST_F(RemoteLineOnSocket, TheTerminalsOwnAnswerDecidesItsKeys) {
  RemoteLine::Settings settings = Settings(false, KeyDialect::Auto);
  settings.identifyTerminal = true;
  RemoteLine line(settings);
  EXPECT_EQ(CallerReceives(), "\x1b[c");
  CallerSends("a\x7f");
  line.pump(HostTime{});
  EXPECT_EQ(line.heldUntil(), At(TerminalIdentification::AnswerWait));
  CallerSends("\x1b[=67;84;101;114;109;49;46;49;48c\x7f");
  line.pump(At(40ms));
  EXPECT_EQ(DoorReads(line), "a\x7f\x7f") << "SyncTERM: DEL is Delete from the first key";
}

// A Linux caller's terminal that answers nothing: Ctrl-H (BS) is no sign of SyncTERM, so
// Backspace (DEL) still deletes to the left after it.
TEST_F(RemoteLineOnSocket, CtrlHFromATerminalThatAnswersNothingLeavesBackspaceAlone) {
  RemoteLine::Settings settings = Settings(false, KeyDialect::Auto);
  settings.identifyTerminal = true;
  RemoteLine line(settings);
  CallerSends("\x1b[3~\x08\x7f");
  line.pump(HostTime{});
  EXPECT_EQ(DoorReads(line), "");
  line.pump(At(TerminalIdentification::AnswerWait));
  EXPECT_EQ(DoorReads(line), "\x7f\x08\x08");
}

// An Escape that waited for the terminal's answer is held for its own time from then on, and
// the line says when that ends, so that the host wakes for it.
TEST_F(RemoteLineOnSocket, AnEscapeThatWaitedForTheAnswerIsDueAfterTheWait) {
  RemoteLine::Settings settings = Settings(false, KeyDialect::Auto);
  settings.identifyTerminal = true;
  RemoteLine line(settings);
  constexpr std::chrono::milliseconds Wait = TerminalIdentification::AnswerWait;
  CallerSends("\x1b");
  line.pump(HostTime{});
  EXPECT_EQ(line.heldUntil(), At(Wait));
  line.pump(At(Wait));
  EXPECT_EQ(DoorReads(line), "");
  EXPECT_EQ(line.heldUntil(), At(Wait + KeyDialectRewriter::Hold));
  line.pump(At(Wait + KeyDialectRewriter::Hold));
  EXPECT_EQ(DoorReads(line), "\x1b");
  EXPECT_EQ(line.heldUntil(), Never);
}

// What a UTF-8 terminal behind a CP437 line types is read as UTF-8 in every key dialect.
TEST_F(RemoteLineOnSocket, Utf8TypedOnACp437LineWhateverTheKeyDialect) {
  for (KeyDialect keys : {KeyDialect::AnsiBbs, KeyDialect::Xterm, KeyDialect::Auto}) {
    RemoteLine line(Settings(false, keys));
    CallerSends("\xc3\xa9\xc3\xbc");
    line.pump(HostTime{});
    EXPECT_EQ(DoorReads(line), "\x82\x81") << "é and ü in CP437, dialect " << static_cast<int>(keys);
  }
}

TEST_F(RemoteLineOnSocket, WithoutTelnetEveryByteIsData) {
  RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
  EXPECT_EQ(CallerReceives(), "");
  CallerSends("\xff\xfd\x01\r\n");
  line.pump(HostTime{});
  EXPECT_EQ(DoorReads(line), "\xff\xfd\x01\r\n");
}

TEST_F(RemoteLineOnSocket, XtermKeysReachTheDoorInAnsiBbsForms) {
  RemoteLine line(Settings(false, KeyDialect::Xterm));
  CallerSends(
      "a\x7f"
      "\x1b[3~"
      "\x1bOA"
      "\x1b[1~");
  line.pump(HostTime{});
  EXPECT_EQ(DoorReads(line), "a\x08\x7f\x1b[A\x1b[H");
}

TEST_F(RemoteLineOnSocket, ASplitSequenceIsHeldThenALoneEscapeReleased) {
  RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
  CallerSends("\x1b[");
  line.pump(At(100ms));
  EXPECT_EQ(DoorReads(line), "");
  EXPECT_EQ(line.heldUntil(), At(100ms + KeyDialectRewriter::Hold));
  CallerSends("A");
  line.pump(At(110ms));
  EXPECT_EQ(DoorReads(line), "\x1b[A");
  EXPECT_EQ(line.heldUntil(), Never);
  CallerSends("\x1b");
  line.pump(At(200ms));
  EXPECT_EQ(DoorReads(line), "");
  line.pump(line.heldUntil() - std::chrono::microseconds(1));
  EXPECT_EQ(DoorReads(line), "") << "not before its moment";
  line.pump(line.heldUntil());
  EXPECT_EQ(DoorReads(line), "\x1b") << "on its moment";
}

// Only an ESC that the line held until its wait was over stands alone: one that begins a
// sequence, or that another key follows at once, has bytes behind it.
TEST_F(RemoteLineOnSocket, AnEscapeTakenWithNothingBehindItIsALoneOne) {
  struct Case {
    const char* sent;
    std::vector<bool> aloneAfterEachByte;
  };
  const Case cases[] = {
      {"\x1b", {true}},          {"\x1b[A", {false, false, false}},
      {"\x1bx", {false, false}}, {"\x1b\x1b", {false, true}},
      {"a\x1b", {false, true}},
  };
  for (const Case& c : cases) {
    RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
    CallerSends(c.sent);
    line.pump(At(0ms));
    line.pump(At(1000ms));  // the hold of a lone ESC is over
    std::vector<bool> alone;
    while (line.takeByte() >= 0) alone.push_back(line.loneEscapeTaken());
    EXPECT_EQ(alone, c.aloneAfterEachByte) << ::testing::PrintToString(std::string(c.sent));
    EXPECT_EQ(line.takeByte(), -1);
    EXPECT_FALSE(line.loneEscapeTaken()) << "an empty read takes no ESC";
  }
}

// A sequence that never ends is no key: none of it reaches the door, however long it runs.
TEST_F(RemoteLineOnSocket, ASequenceLongerThanAnyKeyIsDroppedToItsEnd) {
  RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
  std::string parameters;
  for (int count = 0; count < 5000; ++count) parameters += "1;";
  CallerSends("a\x1b[" + parameters + "Ab");
  std::string door;
  for (int read = 0; read < 100 && door.size() < 2; ++read) {
    line.pump(HostTime{});
    door += DoorReads(line);
  }
  EXPECT_EQ(door, "ab");
}

TEST_F(RemoteLineOnSocket, HangUpDropsTheCarrierAfterTheLastBytes) {
  RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
  CallerSends("bye");
  HangUp();
  line.pump(HostTime{});
  EXPECT_FALSE(line.connected());
  EXPECT_EQ(DoorReads(line), "bye");
  EXPECT_EQ(line.inputFd(), -1) << "a wait no longer wakes for a line that has gone";
}

TEST_F(RemoteLineOnSocket, SendingToAPeerThatHasGoneDropsTheCarrierWithoutSigpipe) {
  struct sigaction previous {};
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &fallback, &previous);  // a SIGPIPE would kill the test
  RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
  HangUp();
  line.send("hello");
  line.send("again");
  EXPECT_FALSE(line.connected());
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(RemoteLineOnSocket, StdioWithASocketInAndAPipeOut) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  RemoteLine line({ends[1], pipeEnds[1], false, KeyDialect::AnsiBbs});
  line.send("to the pipe");
  EXPECT_TRUE(line.connected());
  char buffer[32] = {};
  EXPECT_EQ(read(pipeEnds[0], buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "to the pipe");
  CallerSends("in");
  line.pump(HostTime{});
  EXPECT_EQ(DoorReads(line), "in");
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(RemoteLineOnSocket, AFloodWaitsInTheKernelBeyondTheBacklog) {
  RemoteLine line(Settings(false, KeyDialect::AnsiBbs));
  std::string flood(3 * RemoteLine::BacklogBytes, 'x');
  ssize_t sent = send(ends[0], flood.data(), flood.size(), MSG_DONTWAIT);
  ASSERT_GT(sent, static_cast<ssize_t>(RemoteLine::BacklogBytes + 1024)) << "the socket holds the flood";
  line.pump(HostTime{});
  line.pump(HostTime{});
  std::string first = DoorReads(line);
  EXPECT_EQ(first.size(), RemoteLine::BacklogBytes);
  size_t total = first.size();
  while (line.pump(HostTime{})) total += DoorReads(line).size();
  EXPECT_EQ(total, static_cast<size_t>(sent)) << "the rest is read as the door takes what waits";
  EXPECT_TRUE(line.connected());
}

// The BBS's end of --stdio that has stopped reading: a send waits for room, and gives up at
// once when the run is to end.
TEST(RemoteLineOnPipe, ASendToAStalledReaderGivesUpWhenTheRunEnds) {
  int output[2], input[2], abandon[2];
  ASSERT_EQ(pipe(output), 0);
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(abandon), 0);
  int flagsBefore = fcntl(output[1], F_GETFL);
  RemoteLine line({input[0], output[1], false, KeyDialect::AnsiBbs, false, abandon[0]});
  EXPECT_EQ(fcntl(output[1], F_GETFL), flagsBefore) << "the descriptor the BBS shares keeps its flags";
  ASSERT_EQ(write(abandon[1], "", 1), 1);
  std::string screens(1 << 20, 'x');  // more than any pipe holds
  line.send(screens);
  EXPECT_TRUE(line.connected());
  for (int fd : {output[0], output[1], input[0], input[1], abandon[0], abandon[1]}) close(fd);
}

std::string DoorReadsFrom(RemoteLine& line) {
  std::string bytes;
  for (int16_t byte; (byte = line.takeByte()) >= 0;) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

TEST(RemoteLineOnPty, StdioPtyIsRawDuringTheRunAndRestoredAfter) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  {
    RemoteLine line({slave, slave, false, KeyDialect::Xterm});
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    ASSERT_EQ(write(master, "x\x7f\r", 3), 3);
    pollfd ready{slave, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    line.pump(HostTime{});
    EXPECT_EQ(DoorReadsFrom(line), "x\x08\r") << "no line editing, no CR to LF";
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(slave);
  close(master);
}

// Flushing a pty's input before the first screen may take the terminal's answer with it: the
// terminal is asked again, and that answer counts.
TEST(RemoteLineOnPty, TheTerminalIsAskedAgainWhenTypeAheadIsDiscarded) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    RemoteLine::Settings settings{slave, slave, false, KeyDialect::Auto};
    settings.identifyTerminal = true;
    RemoteLine line(settings);
    const std::string answer = "\x1b[=67;84;101;114;109;49c";
    ASSERT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    line.discardTypeAhead(HostTime{});
    std::string asked;
    for (pollfd sent{master, POLLIN, 0}; asked.size() < 6 && poll(&sent, 1, 5000) == 1;) {
      char buffer[16];
      const ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      asked.append(buffer, static_cast<size_t>(count));
    }
    EXPECT_EQ(asked, "\x1b[c\x1b[c") << "asked at the start and again";
    ASSERT_EQ(write(master, (answer + "\x7f").data(), answer.size() + 1),
              static_cast<ssize_t>(answer.size() + 1));
    pollfd ready{slave, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 5000), 1);
    line.pump(At(10ms));
    EXPECT_EQ(DoorReadsFrom(line), "\x7f") << "SyncTERM's DEL is Delete";
  }
  close(slave);
  close(master);
}

TEST(RemoteLineOnPty, APtyWhoseOtherSideClosedHasHungUp) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  RemoteLine line({slave, slave, false, KeyDialect::AnsiBbs});
  line.pump(HostTime{});
  EXPECT_TRUE(line.connected());
  close(master);
  line.pump(HostTime{});
  EXPECT_FALSE(line.connected());
  close(slave);
}

}  // namespace
