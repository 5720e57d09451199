// SPDX-License-Identifier: MIT
// The one clock of the host: every deadline, wait and limit of a run is a time point of it.
// A real run reads the machine's monotonic clock; the test host keeps a virtual one.
#pragma once

#include <chrono>
#include <cstdint>

#include "term/key_decoder.hpp"

struct HostClock {
  using duration = std::chrono::microseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<HostClock>;
  static constexpr bool is_steady = true;

  // The machine's monotonic clock, which also times the waits of poll() and ppoll().
  static time_point now() {
    return time_point(
        std::chrono::duration_cast<duration>(std::chrono::steady_clock::now().time_since_epoch()));
  }
};

using HostTime = HostClock::time_point;

// No deadline: a wait until it ends for another reason.
inline constexpr HostTime Never = HostTime::max();

// The host's key decoders count their time in microseconds of this clock.
constexpr uint64_t DecoderTime(HostTime time) {
  return static_cast<uint64_t>(time.time_since_epoch().count());
}
constexpr HostTime FromDecoderTime(uint64_t time) {
  return time == KeyDecoder::NoDeadline ? Never : HostTime(std::chrono::microseconds(time));
}
