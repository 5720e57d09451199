// SPDX-License-Identifier: MIT
// The one clock of the host: every deadline, wait and limit of a run is a time point of it.
// A real run reads the machine's monotonic clock; the test host keeps a virtual one.
#pragma once

#include <chrono>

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
