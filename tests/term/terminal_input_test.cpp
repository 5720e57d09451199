// SPDX-License-Identifier: MIT
#include "term/terminal_input.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "term/terminal_output.hpp"
#include "tests/term/planted_files.hpp"

namespace {

// Milliseconds that the empty polls of the ESC wait take on the test host's clock.
constexpr uint32_t EscapeWaitMilliseconds =
    TerminalInput::SequenceWaitPolls * TestHost::EmptyPollTime.count() / 1000;

std::string NameFor(uint16_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "_INPUT_.%03i", number);
  return name;
}

class TerminalInputTest : public ::testing::Test {
 protected:
  // Every key the stream delivers while its sources have any, as an owner polls them.
  std::vector<uint16_t> DrainKeys() {
    std::vector<uint16_t> keys;
    while (input.keyWaiting() != 0) keys.push_back(input.getKey());
    return keys;
  }

  TestHost host;
  TerminalInput input;
};

TEST_F(TerminalInputTest, RemoteBytesBecomeKeyCodes) {
  struct Case {
    std::string bytes;
    std::vector<uint16_t> keys;
  };
  const std::vector<Case> cases = {
      {"\x1b[A", {Key::Up}},
      {"\x1b[B\x1b[C\x1b[D\x1b[H\x1b[K", {Key::Down, Key::Right, Key::Left, Key::Home, Key::End}},
      {"\x1b", {Key::Escape}},                 // after 1000 empty polls
      {"\x1bx", {Key::Escape, 'x'}},           // the letter is held for the next call
      {"\x1b\x1b[A", {Key::Escape, Key::Up}},  // the second ESC starts the decoding again
      {"\x1b[Z", {'Z'}},                       // unknown final: ESC and [ are dropped
      {"\x1b[", {Key::Escape}},                // [ then silence: the [ is lost
      {"\x1bx\x7f", {Key::Escape, 'x', Key::Delete}},
      {std::string("\x08\x7f\x00", 3), {Key::Backspace, Key::Delete, Key::None}},
      {"\x03\x12\x16\x19", {Key::PageDown, Key::PageUp, Key::Insert, 0x19}},
      {"a\x0d\xe4", {'a', Key::Enter, 0xE4}},
  };
  input.setFlags(TerminalInput::FromRemote);
  for (const Case& c : cases) {
    host.addRemoteBytes(c.bytes, host.now());
    EXPECT_EQ(DrainKeys(), c.keys) << "bytes of length " << c.bytes.size() << ": " << c.bytes;
  }
}

TEST_F(TerminalInputTest, TheEscapeWaitIsCountedInPolls) {
  input.setFlags(TerminalInput::FromRemote);
  uint32_t start = host.now();
  host.addRemoteBytes("\x1b", start);
  host.addRemoteBytes("[A", start + EscapeWaitMilliseconds - 10);  // arrives within the wait
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{Key::Up});

  // Each byte starts the wait again: a sequence slower than one wait in all is still one key.
  start = host.now();
  host.addRemoteBytes("\x1b", start);
  host.addRemoteBytes("[", start + EscapeWaitMilliseconds - 10);
  host.addRemoteBytes("A", start + 2 * EscapeWaitMilliseconds - 20);
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{Key::Up});

  start = host.now();
  host.addRemoteBytes("\x1b", start);
  host.addRemoteBytes("A", start + EscapeWaitMilliseconds + 10);  // arrives after it
  ASSERT_EQ(input.keyWaiting(), TerminalInput::FromRemote);
  EXPECT_EQ(input.getKey(), Key::Escape);
  EXPECT_GE(host.now() - start, EscapeWaitMilliseconds);
  EXPECT_LT(host.now() - start, EscapeWaitMilliseconds + 10);  // it gave up before the "A"
  while (input.keyWaiting() == 0) {
  }
  EXPECT_GE(host.now(), start + EscapeWaitMilliseconds + 10);
  EXPECT_EQ(input.getKey(), 'A');
}

// A fast typist's Esc and menu key in one packet: the window takes the Esc, and the letter
// read while it waited for the rest of a sequence belongs to the Esc menu's wait.
TEST_F(TerminalInputTest, TheByteAfterALoneEscapeReachesTheHostsOwnWait) {
  input.setFlags(TerminalInput::FromRemote);
  host.addRemoteBytes("\x1bS");
  ASSERT_EQ(input.keyWaiting(), TerminalInput::FromRemote);
  EXPECT_EQ(input.getKey(), Key::Escape);
  char menuKey = 0;
  EXPECT_EQ(host.run([&] { menuKey = HostWaitKeys("IHAS\r"); }), TestHost::Outcome::Returned);
  EXPECT_EQ(menuKey, 'S');
  EXPECT_EQ(input.keyWaiting(), 0);
}

TEST_F(TerminalInputTest, LocalKeysComeFirstAndExtendedKeysCarryTheirScanCode) {
  input.setFlags(TerminalInput::FromKeyboard | TerminalInput::FromRemote);
  host.addRemoteBytes("r");
  ASSERT_EQ(input.keyWaiting(), TerminalInput::FromRemote);  // 'r' is now held
  host.addLocalKey(Key::F1);
  host.addLocalKey('a');
  EXPECT_EQ(DrainKeys(), (std::vector<uint16_t>{Key::F1, 'a', 'r'}));
}

TEST_F(TerminalInputTest, NoSourceGivesNoKey) {
  input.setFlags(0);
  host.addLocalKey('a');
  host.addRemoteBytes("b");
  EXPECT_EQ(input.keyWaiting(), 0);
  EXPECT_EQ(input.getKey(), Key::None);
}

TEST_F(TerminalInputTest, ALostCarrierStillDeliversTheHeldCharacter) {
  input.setFlags(TerminalInput::FromRemote);
  host.addRemoteBytes("xy");
  ASSERT_EQ(input.keyWaiting(), TerminalInput::FromRemote);
  host.setCarrier(false, host.now());
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{'x'});  // 'y' stays on the line
}

TEST_F(TerminalInputTest, PlaybackDeliversEachKeyOnce) {
  input.setFlags(TerminalInput::FromPlayback);
  EXPECT_EQ(input.keyWaiting(), 0);
  std::ofstream(input.playbackFileName(), std::ios::binary) << std::string("ab\0\x3b", 4);
  EXPECT_EQ(DrainKeys(), (std::vector<uint16_t>{'a', 'b', Key::F1}));
  std::ofstream(input.playbackFileName(), std::ios::binary | std::ios::app) << std::string("\0", 1);
  EXPECT_EQ(input.keyWaiting(), TerminalInput::FromPlayback);
  EXPECT_EQ(input.getKey(), Key::None);  // half an extended key waits for its scan code
  std::ofstream(input.playbackFileName(), std::ios::binary | std::ios::app) << "\x48";
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{Key::Up});
}

TEST_F(TerminalInputTest, SwitchingPlaybackDeletesTheOldFileAndStartsTheNewEmpty) {
  std::string oldName = input.playbackFileName();
  std::ofstream(oldName, std::ios::binary) << "abc";
  input.setFlags(TerminalInput::FromPlayback);
  ASSERT_EQ(input.getKey(), 'a');
  std::ofstream("playback.test", std::ios::binary) << "left over";
  EXPECT_EQ(input.setPlaybackFile("playback.test"), 0);
  EXPECT_FALSE(std::ifstream(oldName).good());
  EXPECT_EQ(input.keyWaiting(), 0);
  std::ofstream("playback.test", std::ios::binary) << "z";
  EXPECT_EQ(DrainKeys(), std::vector<uint16_t>{'z'});
  EXPECT_EQ(input.setPlaybackFile("no-such-directory/playback"), 1);
}

TEST(InputCounter, NumbersInputStreamsApartFromOutputStreams) {
  TestHost host;
  uint16_t inputsBefore = TerminalInput::InputCounter();
  uint16_t outputsBefore = TerminalOutput::OutputCounter();
  TerminalOutput output;
  TerminalInput first;
  TerminalInput second;
  EXPECT_EQ(std::string(first.playbackFileName()), NameFor(inputsBefore + 1));
  EXPECT_EQ(std::string(second.playbackFileName()), NameFor(inputsBefore + 2));
  EXPECT_EQ(TerminalOutput::OutputCounter(), outputsBefore + 1);
}

TEST(InputCounter, AFileAlreadyUnderTheNextNameIsLeftAloneAndEndsTheDoor) {
  for (const PlantedFile& planted : PlantedFiles) {
    SCOPED_TRACE(planted.kind);
    TestHost host;
    PlantedName next(NameFor(TerminalInput::InputCounter() + 1), planted);
    auto outcome = host.run([] { TerminalInput input; });
    EXPECT_EQ(outcome, TestHost::Outcome::Exited);
    EXPECT_EQ(next.state(), next.before);
  }
}

TEST(InputCounter, APlaybackFileThatCannotBeOpenedEndsTheDoor) {
  TestHost host;
  std::string next = NameFor(TerminalInput::InputCounter() + 1);
  ASSERT_EQ(symlink("no-such-directory/playback", next.c_str()), 0);
  auto outcome = host.run([] { TerminalInput input; });
  unlink(next.c_str());
  EXPECT_EQ(outcome, TestHost::Outcome::Exited);
  ASSERT_GE(host.calls().size(), 2u);
  EXPECT_EQ(host.calls()[host.calls().size() - 2], "HostPrintf(\"cannot open temp-file\\n\")");
  EXPECT_EQ(host.calls().back(), "HostExit()");
}

}  // namespace
