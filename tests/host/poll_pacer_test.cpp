#include "host/process/poll_pacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/testing/test_host.hpp"
#include "term/host.hpp"

namespace {

TEST(PollPacer, BriefWaitsThenAWaitThatDoublesUpToTheLongestUntilInput) {
  PollPacer pacer;
  uint64_t total = 0;
  for (uint32_t poll = 0; poll < 1000; ++poll) total += pacer.nextEmptyWait();
  EXPECT_EQ(total, 1000u * PollPacer::BriefWaitMicroseconds) << "a thousand empty polls take about 0.1 s";
  for (uint32_t poll = 1000; poll < PollPacer::QuietAfterPolls; ++poll) {
    ASSERT_EQ(pacer.nextEmptyWait(), PollPacer::BriefWaitMicroseconds);
  }
  std::vector<uint32_t> quiet;
  for (int poll = 0; poll < 10; ++poll) quiet.push_back(pacer.nextEmptyWait());
  EXPECT_EQ(quiet, (std::vector<uint32_t>{8000, 16000, 32000, 64000, 128000, 256000, 512000, 1000000, 1000000,
                                          1000000}));
  pacer.inputArrived();
  EXPECT_EQ(pacer.nextEmptyWait(), PollPacer::BriefWaitMicroseconds);
  for (uint32_t poll = 1; poll < PollPacer::QuietAfterPolls; ++poll) pacer.nextEmptyWait();
  EXPECT_EQ(pacer.nextEmptyWait(), PollPacer::FirstQuietWaitMicroseconds) << "the growth starts again";
}

// A door's polling loop on the test host's virtual clock, its empty polls paced: the time of
// each poll, and of each byte it got.
struct PolledRun {
  std::vector<uint64_t> emptyPollTimes;
  std::vector<uint64_t> byteTimes;
};

PolledRun PollUntil(TestHost& host, size_t bytes) {
  PolledRun polled;
  host.run([&] {
    while (polled.byteTimes.size() < bytes) {
      int16_t byte = HostRemoteGetChar();
      (byte < 0 ? polled.emptyPollTimes : polled.byteTimes).push_back(host.nowMicroseconds());
    }
  });
  return polled;
}

// The largest gap between two empty polls in [from, to) of virtual time.
uint64_t LongestGap(const std::vector<uint64_t>& times, uint64_t from, uint64_t to) {
  uint64_t longest = 0;
  for (size_t index = 1; index < times.size(); ++index) {
    if (times[index - 1] >= from && times[index] < to)
      longest = std::max(longest, times[index] - times[index - 1]);
  }
  return longest;
}

TEST(PacedPolls, TheWaitGrowsWhileQuietAndNeverDelaysAByte) {
  TestHost host;
  host.pacePolls();
  host.addRemoteBytes("a", 20000);         // after 20 s of quiet
  host.addRemoteBytes("\x1b", 20000 + 2);  // and a lone ESC just after
  host.addRemoteBytes("b", 30000);
  PolledRun polled = PollUntil(host, 3);
  ASSERT_EQ(polled.byteTimes.size(), 3u);
  EXPECT_EQ(polled.byteTimes[0], 20'000'000u) << "the byte came when it arrived, not at the end of a wait";
  EXPECT_EQ(polled.byteTimes[1], 20'002'000u);
  EXPECT_EQ(polled.byteTimes[2], 30'000'000u);
  EXPECT_EQ(LongestGap(polled.emptyPollTimes, 0, 200'000), PollPacer::BriefWaitMicroseconds)
      << "brief waits at first";
  EXPECT_EQ(LongestGap(polled.emptyPollTimes, 0, 20'000'000), PollPacer::LongestWaitMicroseconds)
      << "long waits once quiet";
  // After each byte the waits are brief again: a door's thousand-poll wait after the ESC
  // takes 70 ms, as it does in a busy moment.
  EXPECT_EQ(LongestGap(polled.emptyPollTimes, 20'002'000, 20'002'000 + 100'000),
            PollPacer::BriefWaitMicroseconds);
  auto afterEscape =
      std::upper_bound(polled.emptyPollTimes.begin(), polled.emptyPollTimes.end(), 20'002'000u);
  ASSERT_GT(polled.emptyPollTimes.end() - afterEscape, 1000);
  EXPECT_EQ(*(afterEscape + 999) - 20'002'000u, 1000u * PollPacer::BriefWaitMicroseconds);
  EXPECT_EQ(LongestGap(polled.emptyPollTimes, 20'002'000, 30'000'000), PollPacer::LongestWaitMicroseconds)
      << "and long again after the next quiet";
}

}  // namespace
