// SPDX-License-Identifier: MIT
#include "host/process/run_limits.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"

namespace {

// Microseconds in a second, because the counts compared below, IdleTime(...).count() and
// nowMicroseconds(), are in microseconds: 120 s is 120'000'000.
constexpr uint64_t Second = 1'000'000;

HostTime AtSecond(uint64_t second) { return HostTime(std::chrono::seconds(second)); }

// Passes "no limit" on as nullopt instead of 0, since 0 means that the time is already up and
// leads to a notice and an end at once.
std::optional<std::chrono::seconds> Seconds(std::optional<int64_t> seconds) {
  if (!seconds) return std::nullopt;
  return std::chrono::seconds(*seconds);
}

// One moment of a run: a key at that time, or a check whose step is expected.
struct Moment {
  uint64_t second;
  // With a key, the input is noted first and the check still follows at the same second, so the
  // expected step is the answer to the key.
  bool key;
  RunLimits::Step expected;
};

// One run told as moments in rising time. No secondsLeft means no time limit, and idleSeconds 0
// means no idle end, while a secondsLeft of 0 is a limit already reached.
struct LimitCase {
  const char* name;
  std::optional<int64_t> secondsLeft;
  uint64_t idleSeconds;
  std::vector<Moment> moments;
};

using Step = RunLimits::Step;

TEST(RunLimits, NoticeAMinuteBeforeTheEndAndAKeyPutsTheIdleEndOff) {
  // The idle notice leads its end by a minute, or by half the idle time if that is shorter: 120 s
  // gives 60, 6 s gives 3, 90 s gives 45. A key counts the idle time anew: 120 s and a key at 70
  // give a notice at 130 and the end at 190. The time limit's lead is not halved, so with 30 s
  // left the notice comes at 0, and with 0 left the first check gives the notice and the next the
  // end. A key at 50 withdraws no notice when the time ends at 100, as that end is under a minute
  // away.
  const LimitCase cases[] = {
      {"NoLimit", std::nullopt, 0, {{0, false, Step::Nothing}, {1'000'000, false, Step::Nothing}}},
      {"TimeUp",
       120,
       0,
       {{59, false, Step::Nothing},
        {60, false, Step::NoticeTimeUp},
        {61, false, Step::Nothing},
        {119, false, Step::Nothing},
        {120, false, Step::End}}},
      {"TimeUpAtTheStart", 0, 0, {{0, false, Step::NoticeTimeUp}, {0, false, Step::End}}},
      {"TimeUpAtTheStartWithoutIdleEnd", 0, 600, {{0, false, Step::NoticeTimeUp}, {1, false, Step::End}}},
      {"TimeShorterThanTheLead",
       30,
       0,
       {{0, false, Step::NoticeTimeUp}, {29, false, Step::Nothing}, {30, false, Step::End}}},
      {"IdleEndPutOffByAKey",
       std::nullopt,
       120,
       {{60, false, Step::NoticeIdle},
        {70, true, Step::WithdrawNotice},
        {129, false, Step::Nothing},
        {130, false, Step::NoticeIdle},
        {190, false, Step::End}}},
      {"KeysBeforeTheNoticeKeepItAway",
       std::nullopt,
       120,
       {{50, true, Step::Nothing},
        {100, true, Step::Nothing},
        {159, false, Step::Nothing},
        {160, false, Step::NoticeIdle}}},
      {"ShortIdleTimeNoticeAtHalfOfIt",
       std::nullopt,
       6,
       {{2, false, Step::Nothing},
        {3, false, Step::NoticeIdle},
        {4, true, Step::WithdrawNotice},
        {7, false, Step::NoticeIdle},
        {10, false, Step::End}}},
      {"AKeyDoesNotPutTheTimeOff",
       100,
       600,
       {{40, false, Step::NoticeTimeUp},
        {50, true, Step::Nothing},
        {99, false, Step::Nothing},
        {100, false, Step::End}}},
      {"IdleBeforeTheTime",
       300,
       120,
       {{100, true, Step::Nothing}, {160, false, Step::NoticeIdle}, {220, false, Step::End}}},
      {"KeyAfterAnIdleNoticeWhenTheTimeIsNear",
       100,
       90,
       {{44, false, Step::Nothing},
        {45, false, Step::NoticeIdle},
        {50, true, Step::Nothing},
        {99, false, Step::Nothing},
        {100, false, Step::End}}},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunLimits limits(AtSecond(0), Seconds(c.secondsLeft), std::chrono::seconds(c.idleSeconds));
    for (const Moment& moment : c.moments) {
      SCOPED_TRACE(moment.second);
      // Noting the key returns no step of its own; a withdrawal shows up only in the check that
      // follows.
      if (moment.key) limits.noteInput(AtSecond(moment.second));
      // Exactly one check for each moment, because a check changes the state: the notice is
      // reported at 60 and no longer at 61.
      EXPECT_EQ(limits.check(AtSecond(moment.second)), moment.expected);
    }
  }
}

TEST(RunLimits, NextCheckIsTheNoticeThenTheEnd) {
  // Starts at 10 rather than 0 to show that the limit counts from the start: 10 + 200 gives the
  // end at 210 and the notice at 150.
  RunLimits limits(AtSecond(10), std::chrono::seconds(200), std::chrono::seconds(0));
  EXPECT_EQ(limits.nextCheck(), AtSecond(150));
  // The notice has to be taken by a check before nextCheck moves on to the end.
  EXPECT_EQ(limits.check(AtSecond(150)), Step::NoticeTimeUp);
  EXPECT_EQ(limits.nextCheck(), AtSecond(210));
  EXPECT_EQ(RunLimits().nextCheck(), Never);
}

// The setting is in minutes and may have a fraction, so "0.5" is 30 s. Empty, negative or partly
// numeric text falls back to ten minutes, but "0" is kept as 0, which switches the idle end off.
TEST(RunLimits, IdleMinutesSetting) {
  const std::pair<const char*, int64_t> cases[] = {
      {"", 600 * Second},   {"10", 600 * Second},    {"0", 0},
      {"2", 120 * Second},  {"0.5", 30 * Second},    {"abc", 600 * Second},
      {"-3", 600 * Second}, {"5 min", 600 * Second},
  };
  for (const auto& [setting, expected] : cases) EXPECT_EQ(IdleTime(setting).count(), expected) << setting;
}

// ---- the host's waits and polls ------------------------------------------------------------

std::string StatusRow(TestHost& host) { return host.textRow(host.data().user.screenLines - 3); }

TEST(RunLimitsInTheHost, IdleCallerIsToldAMinuteBeforeAndEndedInAWait) {
  for (int language : {1, 2}) {
    TestHost host;
    host.startRunLimits(std::nullopt, std::chrono::seconds(120), language);
    // No key is scripted, so HostGetKey has nothing to return and the run can end only from inside
    // the wait.
    EXPECT_EQ(host.run([&] { HostGetKey(); }), TestHost::Outcome::Exited);
    EXPECT_EQ(host.nowMicroseconds(), 120 * Second);
    EXPECT_NE(StatusRow(host).find(language == 1 ? "No key for a while" : "Lange keine Taste"),
              std::string::npos)
        << StatusRow(host);
    // The row's text in the next test has 0x1F in this same cell, so the attribute tells the
    // notice from what it covers.
    EXPECT_EQ(host.screen().cell(4, 21).attribute, 0x1E);
  }
}

TEST(RunLimitsInTheHost, AKeyTakesTheNoticeAwayAndTheRowShowsWhatItDidBefore) {
  TestHost host;
  HostGotoXY(4, 21);
  HostSetColor(0x1F);
  HostPrintf("%s", "  Press <ESC> for menu options");
  const std::string before = StatusRow(host);
  // Cursor and colour are moved away from the row, so drawing and removing the notice must put
  // both back.
  HostGotoXY(30, 10);
  HostSetColor(0x30);
  host.startRunLimits(std::nullopt, std::chrono::seconds(120), 1);
  // Key times are in milliseconds: "a" at 70 s comes after the notice at 60 s and removes it, and
  // "b" at 100 s comes before the next one at 130 s.
  host.addLocalKeys("a", 70'000);
  host.addLocalKeys("b", 100'000);
  EXPECT_EQ(host.run([] {
    HostGetKey();
    HostGetKey();
  }),
            TestHost::Outcome::Returned);
  EXPECT_EQ(StatusRow(host), before);
  EXPECT_EQ(host.screen().cell(4, 21).attribute, 0x1F);
  EXPECT_EQ(host.screen().cursorColumn(), 30);
  EXPECT_EQ(host.screen().cursorRow(), 10);
  EXPECT_EQ(host.screen().attribute(), 0x30);
}

// The windows poll without waiting; the caller's time ends the run there too, and the
// caller's bytes do not put it off.
TEST(RunLimitsInTheHost, TimeUpEndsAPollingLoop) {
  TestHost host;
  host.data().remoteIndicator = 1;
  // The notice is due at 30 s and the end at 90 s; the idle time of 600 s is too long to play a
  // part.
  host.startRunLimits(std::chrono::seconds(90), std::chrono::seconds(600), 1);
  host.addRemoteBytes("x", 80'000);
  host.addLocalKeys("z", 200'000);  // keeps the script alive past the end
  EXPECT_EQ(host.run([] {
    // The loop has no way out of its own, so Exited proves that one of the two polls ended the
    // run.
    for (;;) {
      HostRemoteGetChar();
      HostCarrierDetect();
    }
  }),
            TestHost::Outcome::Exited);
  // Compared in whole seconds, as a polling loop may notice the end a fraction after 90 s.
  EXPECT_EQ(host.nowMicroseconds() / Second, 90u);
  EXPECT_NE(StatusRow(host).find("Your time is up in a minute"), std::string::npos) << StatusRow(host);
}

}  // namespace
