// SPDX-License-Identifier: MIT
#include "host/testing/test_host.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Runs small doors on a TestHost, whose scripted keys, remote bytes and settings answer the Host*
// calls while a virtual clock stands in for waiting. A host is active from its construction, so
// those calls also work outside run. Calls are recorded as text and output is drawn on a screen
// model, which the tests read afterwards. The result of run tells whether the door returned,
// exited or ran out of script.
TEST(TestHostClock, AWipeOfDelaysCostsVirtualTimeOnly) {
  TestHost host;
  host.run([] {
    for (int row = 0; row < 12; ++row) HostDelay(30);
    HostDelay(500);
  });
  // 12 x 30 + 500 = 860 milliseconds, none of them really waited.
  EXPECT_EQ(860u, host.now());
}

TEST(TestHostClock, EveryEmptyPollCosts100Microseconds) {
  TestHost host;
  // A byte a minute ahead keeps something in the script, yet all 1,000 polls find nothing: 1,000 x
  // 100 microseconds is only a tenth of a second.
  host.addRemoteBytes("x", 60'000);
  host.run([] {
    for (int poll = 0; poll < 500; ++poll) HostRemoteGetChar();
    for (int poll = 0; poll < 500; ++poll) HostKeyboardStatus();
  });
  EXPECT_EQ(100'000u, host.nowMicroseconds());
}

TEST(TestHostClock, ABlockingWaitJumpsToTheNextEvent) {
  TestHost host;
  host.addLocalKeys("a", 1500);
  host.addLocalKeys("b", 1200);  // keeps its place behind "a"
  uint16_t first = 0, second = 0;
  host.run([&] {
    first = HostGetKey();
    second = HostGetKey();
  });
  EXPECT_EQ('a', first);
  EXPECT_EQ('b', second);
  // The clock jumps to 1,500 for "a". By then the time of "b" has passed, so the second wait costs
  // nothing.
  EXPECT_EQ(1500u, host.now());
}

TEST(TestHostClock, EventsAppearWhenTheClockReachesThem) {
  TestHost host;
  host.addRemoteBytes("z", 1);
  std::vector<int16_t> got;
  host.run([&] {
    // The eleventh poll takes the byte, so the twelfth is empty again.
    for (int poll = 0; poll < 12; ++poll) got.push_back(HostRemoteGetChar());
  });
  // Ten empty polls are 1 ms.
  EXPECT_EQ(std::vector<int16_t>({-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 'z', -1}), got);
}

TEST(TestHostRun, WaitingWithNothingScriptedEndsAsScriptExhausted) {
  struct Case {
    const char* name;
    void (*door)();
  };
  const Case cases[] = {
      {"HostGetKey", [] { HostGetKey(); }},
      {"HostWaitEnter", [] { HostWaitEnter(); }},
      {"HostWaitKeys", [] { HostWaitKeys("YN"); }},
      {"HostLocalGetKey", [] { HostLocalGetKey(); }},
      {"polling",
       [] {
         // This loop has no way out of its own; it ends only because the host breaks off the door
         // from within a poll.
         for (;;) {
           HostKeyboardStatus();
           HostRemoteGetChar();
         }
       }},
  };
  for (const Case& c : cases) {
    TestHost host;
    host.addLocalKeys("q");
    EXPECT_EQ(TestHost::Outcome::ScriptExhausted, host.run([&] {
      // Taking the one scripted key first shows that a script that has been used up counts as
      // exhausted, not just one that was empty from the start.
      HostWaitKeys("q");
      c.door();
    })) << c.name;
  }
}

TEST(TestHostRun, PollingEndsOnlyAfterTenQuietSeconds) {
  TestHost host;
  host.addLocalKeys("k", 3000);
  EXPECT_EQ(TestHost::Outcome::ScriptExhausted, host.run([] {
    for (;;) {
      if (HostKeyboardStatus()) HostLocalGetKey();
    }
  }));
  // The key at 3 seconds restarts the quiet time, so the end comes at 3 + 10 = 13 seconds, with
  // one millisecond of tolerance.
  EXPECT_GE(host.now(), 13'000u);
  EXPECT_LE(host.now(), 13'001u);
}

TEST(TestHostRun, HostExitReturnsControlAndUnwindsTheDoor) {
  // The destructor runs only if the stack is unwound, so the flag shows that objects of the door
  // are cleaned up when HostExit leaves it.
  struct Guard {
    bool& destroyed;
    ~Guard() { destroyed = true; }
  };
  TestHost host;
  bool destroyed = false, after = false;
  EXPECT_EQ(TestHost::Outcome::Exited, host.run([&] {
    Guard guard{destroyed};
    HostExit();
    after = true;
  }));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(after);
  // An exit does not use up the host: the same one can run another door.
  EXPECT_EQ(TestHost::Outcome::Returned, host.run([] {}));
}

TEST(TestHostRun, InstallsItselfAndRestoresThePreviousHost) {
  TestHost outer;
  {
    // The inner host takes over the calls until the end of this block, and its destructor puts the
    // outer one back. Each log and screen then holds only its own character.
    TestHost inner;
    HostPutChar('i');
    EXPECT_EQ(inner.calls(), std::vector<std::string>{"HostPutChar(0x69)"});
    EXPECT_EQ(inner.screen().cell(1, 1).character, 'i');
  }
  HostPutChar('o');
  EXPECT_EQ(outer.calls(), std::vector<std::string>{"HostPutChar(0x6F)"});
  EXPECT_EQ(outer.screen().cell(1, 1).character, 'o');
}

TEST(TestHostLog, EveryServiceCallInItsFormat) {
  TestHost host;
  // HostInput takes "12" and the Enter, HostWaitKeys takes "s" and reports it as the "S" of its
  // list, and "i" is left for the local key calls. The Up key then needs two reads, 0x00 and 0x48.
  host.addLocalKeys("12\rsi");
  host.addLocalKey(Key::Up);
  host.addRemoteBytes("A");
  host.data().remoteIndicator = 1;
  host.run([] {
    HostPrintf("%s", "Hello \"you\"\r\n\f\x1b!\xDB");
    HostPutChar(0xDB);
    // Where char is signed this value is negative, yet the log must show it as the byte 0xC4.
    HostPutChar('\xC4');
    HostGotoXY(10, 5);
    HostSetColor(0x1F);
    HostClrEol();
    HostDelay(30);
    char buffer[4];
    HostInput(buffer, 3, 3);
    HostWaitKeys("IHAS\r");
    HostKeyboardStatus();
    HostLocalGetKey();
    HostLocalGetKey();
    HostLocalGetKey();
    HostRemoteGetChar();
    HostRemoteGetChar();
    HostCarrierDetect();
    uint8_t row, column;
    // From column 10 of row 5 the two typed digits move the cursor to column 12, which counted
    // from zero is row 4, column 11.
    HostBiosCursorPosition(row, column);
    HostProbe();
    HostExit();
  });
  // The second HostRemoteGetChar finds no byte and the carrier is still up, so neither call leaves
  // a line in the log.
  const Calls expected = {
      R"(HostPrintf("Hello \"you\"\r\n\f\x1B!\xDB"))",
      "HostPutChar(0xDB)",
      "HostPutChar(0xC4)",
      "HostGotoXY(10,5)",
      "HostSetColor(0x1F)",
      "HostClrEol()",
      "HostDelay(30)",
      R"(HostInput(3,3)="12")",
      R"(HostWaitKeys("IHAS\r")='S')",
      "HostKeyboardStatus()=1",
      "HostLocalGetKey()=0x69",
      "HostLocalGetKey()=0x00",
      "HostLocalGetKey()=0x48",
      "HostRemoteGetChar()=0x41",
      "HostBiosCursorPosition()=4,11",
      "HostProbe()",
      "HostExit()",
  };
  EXPECT_EQ(expected, host.calls());
}

TEST(TestHostLog, KeyWaitsAndSettingsReads) {
  TestHost host;
  host.addLocalKey(Key::Enter);
  host.addLocalKeys("\r");
  host.setCarrier(false, 0);
  host.run([] {
    // HostGetKey logs four hex digits because it returns a 16-bit key, unlike the single bytes of
    // HostLocalGetKey.
    HostGetKey();
    HostWaitEnter();
    HostCarrierDetect();
    char buffer[8];
    // The file does not exist, and the value then reads as an empty text.
    HostReadIniValue("/nonexistent/VELDRIN.INI", "Language", buffer, 7);
  });
  const Calls expected = {
      "HostGetKey()=0x000D",
      "HostWaitEnter()",
      "HostCarrierDetect()=0",
      R"(HostReadIniValue("/nonexistent/VELDRIN.INI","Language")="")",
  };
  EXPECT_EQ(expected, host.calls());
}

TEST(TestHostProbes, DefaultToPlainDosAndFollowTheTest) {
  TestHost host;
  EXPECT_EQ(6, HostProbe().dosVersionMajor);
  EXPECT_EQ(0x160A, HostProbe().windowsAnswer);
  HostProbeAnswers os2;
  os2.dosVersionMajor = 20;
  host.setProbeAnswers(os2);
  // New answers apply from the next call on, even after earlier probes.
  EXPECT_EQ(20, HostProbe().dosVersionMajor);
}

TEST(TestHostScreen, DumpsTextUtf8AndAttributes) {
  TestHost host;
  host.run([] {
    HostSetColor(0x1F);
    HostPrintf("%s", "\xC9\xCD\xBB");
    HostSetColor(0x0E);
    HostPrintf("%c%c", 'A', 0x01);
  });
  // Five characters and 75 spaces make 80 cells. The literal is split before the "A", which would
  // otherwise be taken as a digit of the escape.
  EXPECT_EQ(
      "\xC9\xCD\xBB"
      "A\x01" +
          std::string(75, ' '),
      host.textRow(1));
  EXPECT_EQ("╔═╗A☺" + std::string(75, ' '), host.textRowsUtf8()[0]);
  EXPECT_EQ(std::string(80, ' '), host.textRowsUtf8()[24]);
  EXPECT_EQ("WWWYY" + std::string(75, '.'), host.attributeRows({{0x1F, 'W'}, {0x0E, 'Y'}, {0x07, '.'}})[0]);
  // An attribute without a letter in the map appears as "?", so an unexpected colour stands out
  // instead of passing as a known one.
  EXPECT_EQ("???YY" + std::string(75, '.'), host.attributeRows({{0x0E, 'Y'}, {0x07, '.'}})[0]);
  EXPECT_EQ("1F1F1F0E0E07", host.attributeRowsHex()[0].substr(0, 12));
  // Two hex digits per cell give 80 x 2 = 160, so the 12 digits above cover six cells.
  EXPECT_EQ(160u, host.attributeRowsHex()[0].size());
  EXPECT_EQ(25u, host.textRows().size());
}

TEST(TestHostScreen, CursorPositionIsZeroBasedFromTheModel) {
  TestHost host;
  HostGotoXY(80, 25);
  uint8_t row = 0, column = 0;
  // The row comes first here, while HostGotoXY takes the column first and counts from 1.
  HostBiosCursorPosition(row, column);
  EXPECT_EQ(24, row);
  EXPECT_EQ(79, column);
}

}  // namespace
