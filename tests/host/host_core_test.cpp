// SPDX-License-Identifier: MIT
#include "host/core/host_core.hpp"

#include <gtest/gtest.h>

#include <string>

#include "host/testing/test_host.hpp"

namespace {

// The host's own waits, run on the test host.
class HostWaits : public ::testing::Test {
 protected:
  // Runs one HostInput call to its end and returns what it stored. The test host must report
  // Returned, so the keys queued beforehand have to include an Enter. The maximum must leave room
  // in the 64 bytes for the terminator; the largest used here is 23.
  std::string Input(int16_t maximum, int16_t mode) {
    char buffer[64];
    // The fill leaves no zero byte, so the returned string ends only where HostInput put its
    // terminator. Set too late, it would show up as trailing x's.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(TestHost::Outcome::Returned, host.run([&] { HostInput(buffer, maximum, mode); }));
    return buffer;
  }
  TestHost host;
};

TEST_F(HostWaits, InputTakesWhatEachModeAllows) {
  struct Case {
    std::string keys;
    int16_t maximum, mode;
    const char* expected;
  };
  // Mode 3 keeps digits only, so "1a2 -3" gives "123"; mode 128 also takes letters, spaces and
  // high bytes, but not control characters, 0x7F or 0xFF. Keys beyond the maximum are dropped
  // until a backspace makes room: with 4, "abcd", backspace, "x" gives "abcx". The literal split
  // before "b\r" keeps the b out of the hex escape.
  const Case cases[] = {
      {"12\r", 3, 3, "12"},
      {"1a2 -3\r", 3, 3, "123"},
      {"12345\r", 3, 3, "123"},
      {"\r", 3, 3, ""},
      {"Hi there!\r", 23, 128, "Hi there!"},
      {"\x84\x81\xE1~\r", 23, 128, "\x84\x81\xE1~"},
      {"a\x01\x07\t\x1b\x7f\xFF\x1f"
       "b\r",
       23, 128, "ab"},
      {"abc\b\bd\r", 23, 128, "ad"},
      {"\b\bab\r", 23, 128, "ab"},
      {"abcdef\r", 4, 128, "abcd"},
      {"abcd\bx\r", 4, 128, "abcx"},
      {"ab\r", 0, 128, ""},
  };
  for (const Case& c : cases) {
    host.addLocalKeys(c.keys);
    EXPECT_EQ(c.expected, Input(c.maximum, c.mode)) << ::testing::PrintToString(c.keys);
  }
}

TEST_F(HostWaits, InputIgnoresExtendedKeys) {
  host.addLocalKey('a');
  host.addLocalKey(Key::Left);
  host.addLocalKey(Key::Delete);
  host.addLocalKey(Key::F1);
  host.addLocalKeys("b\r");
  EXPECT_EQ("ab", Input(23, 128));
}

TEST_F(HostWaits, InputEchoesAtTheCursorAndBackspaceBlanksInTheCurrentAttribute) {
  host.screen().gotoXY(42, 12);
  host.screen().setAttribute(0x1E);
  host.addLocalKeys("abc\b\r");
  EXPECT_EQ("ab", Input(23, 128));
  // Columns count from 1 but substr from 0, so index 41 is column 42. The c typed at column 44 has
  // become a space that keeps attribute 0x1E, and column 45 was never written.
  EXPECT_EQ("ab ", host.textRow(12).substr(41, 3));
  EXPECT_EQ(0x1E, host.screen().cell(43, 12).attribute);
  EXPECT_EQ(0x1E, host.screen().cell(44, 12).attribute);
  EXPECT_EQ(0x07, host.screen().cell(45, 12).attribute);
  EXPECT_EQ(44, host.screen().cursorColumn());
  EXPECT_EQ(12, host.screen().cursorRow());
}

// The a lands in column 79 and the b in column 80. Two backspaces must take back both cells, so
// that c goes to column 79 and nothing is written at the start of row 6.
TEST_F(HostWaits, BackspaceAfterTheLastColumnErasesThatColumn) {
  host.screen().gotoXY(79, 5);
  host.addLocalKeys("ab\b\bc\r");
  EXPECT_EQ("c", Input(5, 128));
  EXPECT_EQ('c', host.screen().cell(79, 5).character);
  EXPECT_EQ(' ', host.screen().cell(80, 5).character);
  EXPECT_EQ(' ', host.screen().cell(1, 6).character);
}

TEST_F(HostWaits, InputTakesRemoteKeysAndDropsTheLineFeedAfterEnter) {
  host.addRemoteBytes("4\r\n");
  host.addRemoteBytes("7", 5);
  EXPECT_EQ("4", Input(3, 3));
  int16_t next = -1;
  host.run([&] {
    // A negative result means no byte is waiting yet. The 7 comes 5 ms in, and a line feed left
    // over from the Enter would end this loop first.
    while ((next = HostRemoteGetChar()) < 0) {
    }
  });
  EXPECT_EQ('7', next);
}

TEST_F(HostWaits, WaitKeysTakesEitherCaseAndReturnsTheKeyAsListed) {
  struct Case {
    const char* listed;
    std::string typed;
    char expected;
  };
  const Case cases[] = {
      {"IHAS\r", "s", 'S'}, {"IHAS\r", "xzA", 'A'},      {"IHAS\r", "\r", '\r'},
      {"yn", "Y", 'y'},     {"\r\x07", "a\x07", '\x07'}, {"12", "q2", '2'},
  };
  for (const Case& c : cases) {
    host.addLocalKeys(c.typed);
    char key = 0;
    EXPECT_EQ(TestHost::Outcome::Returned, host.run([&] { key = HostWaitKeys(c.listed); }));
    EXPECT_EQ(c.expected, key) << c.listed << " / " << c.typed;
  }
}

TEST_F(HostWaits, WaitKeysNeverMatchesAnExtendedKeyByItsLowByte) {
  // The low byte 0 also equals the terminator of "HI", so a search that counted the terminator
  // would match here.
  host.addLocalKey(0x4800);  // Up: its low byte is 0, its high byte 'H'
  host.addLocalKeys("i");
  char key = 0;
  host.run([&] { key = HostWaitKeys("HI"); });
  EXPECT_EQ('I', key);
}

TEST_F(HostWaits, WaitEnterWaitsForEnterOnly) {
  host.addLocalKeys("ab");
  host.addLocalKey(Key::Escape);
  host.addLocalKeys("\r", 2000);
  EXPECT_EQ(TestHost::Outcome::Returned, host.run([] { HostWaitEnter(); }));
  // The clock stands at the moment Enter came, which shows that a, b and Escape did not end the
  // wait.
  EXPECT_EQ(2000u, host.now());
}

TEST_F(HostWaits, GetKeyDecodesRemoteSequencesLikeLocalOnes) {
  struct Case {
    std::string bytes;
    uint16_t key;
  };
  const Case cases[] = {
      {"\x1b[A", Key::Up},
      {"\x1bOB", Key::Down},
      {"\x1b[3~", Key::Delete},
      {"\x1b[11~", Key::F1},
      {"\x1b", Key::Escape},
      {"\x7f", Key::Delete},
      {"q", 'q'},
  };
  for (const Case& c : cases) {
    host.addRemoteBytes(c.bytes);
    uint16_t key = 0;
    EXPECT_EQ(TestHost::Outcome::Returned, host.run([&] { key = HostGetKey(); }));
    EXPECT_EQ(c.key, key) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(HostWaits, SequenceBytesArrivingApartStillDecodeAsOneKey) {
  // The gaps are 15 ms each, within the 30 ms after which the next test sees a lone ESC handed
  // over. The D comes a full 30 ms after the ESC and still belongs to the sequence.
  host.addRemoteBytes("\x1b", 100);
  host.addRemoteBytes("[", 115);
  host.addRemoteBytes("D", 130);
  uint16_t key = 0;
  host.run([&] { key = HostGetKey(); });
  EXPECT_EQ(Key::Left, key);
}

TEST_F(HostWaits, LoneRemoteEscapeComesAfterTheEscapeWait) {
  host.addRemoteBytes("\x1b", 100);
  // The x comes far too late to release the ESC, so only the wait running out at 100 + 30 = 130 ms
  // can do it.
  host.addRemoteBytes("x", 5000);
  uint16_t key = 0;
  host.run([&] { key = HostGetKey(); });
  EXPECT_EQ(Key::Escape, key);
  EXPECT_EQ(130u, host.now());
}

TEST_F(HostWaits, LostCarrierOnARemoteLoginEndsTheDoorDuringAWait) {
  host.data().remoteIndicator = 1;
  host.addRemoteBytes("1", 10);
  host.setCarrier(false, 500);
  bool returned = false;
  char buffer[4];
  EXPECT_EQ(TestHost::Outcome::Exited, host.run([&] {
    // With no Enter after the 1, HostInput is still waiting when the carrier drops at 500 ms. The
    // run then ends as Exited, and control never comes back to the line that sets the flag.
    HostInput(buffer, 3, 3);
    returned = true;
  }));
  EXPECT_FALSE(returned);
  EXPECT_EQ(500u, host.now());
}

TEST_F(HostWaits, LostCarrierOnALocalLoginDoesNotEndTheWait) {
  host.setCarrier(false, 0);
  host.addLocalKeys("\r", 100);
  EXPECT_EQ(TestHost::Outcome::Returned, host.run([] { HostWaitEnter(); }));
}

TEST_F(HostWaits, TerminalsAreFlushedBeforeEveryWait) {
  std::vector<std::string> seen;
  host.attachTerminal([&](const ScreenModel& model) {
    // Each flush records the top left cell, so the first entry shows whether the printed A reached
    // the terminal before the wait began.
    seen.push_back(std::string(1, static_cast<char>(model.cell(1, 1).character)));
  });
  host.addLocalKeys("\r");
  host.run([] {
    HostPrintf("%s", "A");
    HostWaitEnter();
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("A", seen.front());
}

}  // namespace
