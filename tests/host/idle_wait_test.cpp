// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "term/host.hpp"
#include "term/terminal_input.hpp"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t Second = 1'000'000;
constexpr uint64_t Millisecond = 1'000;

struct Keyed {
  uint16_t key;
  uint64_t at;  // virtual microseconds
  bool operator==(const Keyed&) const = default;
};

// A window's key loop, with the door's own input stream on the keyboard and the line, on a
// test host whose empty polls sleep as the real host's do: the keys and when they came.
struct PollingDoor {
  PollingDoor() {
    host.data().remoteIndicator = 1;
    host.waitLikeTheRealHost();
    input.setFlags(TerminalInput::FromKeyboard | TerminalInput::FromRemote);
  }
  TestHost::Outcome run() {
    return host.run([&] {
      for (;;) {
        if (input.keyWaiting() != 0) keys.push_back({input.getKey(), host.nowMicroseconds()});
      }
    });
  }
  TestHost host;
  TerminalInput input;
  std::vector<Keyed> keys;
};

// Whatever is due, the door sleeps from one moment to the next: it wakes at a key, at each
// notice and at the end, and at nothing else; each on the microsecond.
TEST(IdleWait, TheDoorWakesOnlyWhenAKeyComesOrSomethingIsDue) {
  struct Case {
    const char* name;
    std::optional<std::chrono::seconds> timeLeft;
    std::chrono::microseconds idleTime;
    std::vector<uint32_t> keyMilliseconds;
    std::vector<uint64_t> wakes;
    TestHost::Outcome outcome;
  };
  const Case cases[] = {
      // Nothing due after the last key: the door sleeps until a key that never comes.
      {"NothingDue",
       std::nullopt,
       0us,
       {20'000, 30'000},
       {20 * Second, 30 * Second},
       TestHost::Outcome::ScriptExhausted},
      {"IdleNoticeAndEnd",
       std::nullopt,
       120s,
       {10'000},
       {10 * Second, 70 * Second, 130 * Second},
       TestHost::Outcome::Exited},
      {"TimeLeftNoticeAndEnd", 90s, 0us, {}, {30 * Second, 90 * Second}, TestHost::Outcome::Exited},
      // A key after the idle notice takes it away; the next notice and the end follow it.
      {"KeyAfterTheIdleNotice",
       std::nullopt,
       120s,
       {70'000},
       {60 * Second, 70 * Second, 130 * Second, 190 * Second},
       TestHost::Outcome::Exited},
      // The idle notice, then a key that puts the idle end past the caller's time: that
      // time's notice and end.
      {"KeyPutsTheIdleEndPastTheTime",
       200s,
       120s,
       {100'000},
       {60 * Second, 100 * Second, 140 * Second, 200 * Second},
       TestHost::Outcome::Exited},
      // A half-minute idle time: the notice at half of it.
      {"ShortIdleTime", std::nullopt, 30s, {}, {15 * Second, 30 * Second}, TestHost::Outcome::Exited},
  };
  for (const Case& c : cases) {
    PollingDoor door;
    door.host.startRunLimits(c.timeLeft, c.idleTime, 1);
    for (uint32_t at : c.keyMilliseconds) door.host.addRemoteBytes("k", at);
    EXPECT_EQ(door.run(), c.outcome) << c.name;
    EXPECT_EQ(door.host.wakes(), c.wakes) << c.name;
    ASSERT_EQ(door.keys.size(), c.keyMilliseconds.size()) << c.name;
    for (size_t index = 0; index < door.keys.size(); ++index)
      EXPECT_EQ(door.keys[index].at, c.keyMilliseconds[index] * Millisecond) << c.name;
  }
}

// A lone ESC reaches the door when the line hands it on: the thousand polls its stream
// counts for the rest of a sequence are answered at once, and the door then sleeps again.
// With bytes behind it, the ESC starts a sequence as ever.
TEST(IdleWait, ALoneEscapeCostsNoTimeAndNoWake) {
  PollingDoor door;
  door.host.addRemoteBytes("\x1b", 2'000);
  door.host.addRemoteBytes("\x1b[A", 3'000);
  door.host.addRemoteBytes("\x1b", 4'000);
  door.host.addRemoteBytes("x", 4'010);
  door.host.addLocalKey('l', 5'000);
  EXPECT_EQ(door.run(), TestHost::Outcome::ScriptExhausted);
  const std::vector<Keyed> expected = {{Key::Escape, 2 * Second},
                                       {Key::Up, 3 * Second},
                                       {Key::Escape, 4 * Second},
                                       {'x', 4 * Second + 10 * Millisecond},
                                       {'l', 5 * Second}};
  EXPECT_EQ(door.keys, expected);
  EXPECT_EQ(door.host.wakes(), (std::vector<uint64_t>{2 * Second, 3 * Second, 4 * Second,
                                                      4 * Second + 10 * Millisecond, 5 * Second}));
}

// The host's own waits decode the line's bytes themselves: a lone ESC there is due when its
// wait for the rest of a sequence ends, and the wait wakes for it then and only then.
TEST(IdleWait, TheHostsOwnWaitWakesWhenALoneEscapeIsDue) {
  TestHost host;
  host.data().remoteIndicator = 1;
  host.addRemoteBytes("\x1b", 5'000);
  uint16_t key = 0;
  EXPECT_EQ(host.run([&] { key = HostGetKey(); }), TestHost::Outcome::Returned);
  EXPECT_EQ(key, Key::Escape);
  const auto escapeWait = static_cast<uint64_t>(std::chrono::microseconds(KeyDecoder::LocalWait).count());
  EXPECT_EQ(host.wakes(), (std::vector<uint64_t>{5 * Second, 5 * Second + escapeWait}));
}

}  // namespace
