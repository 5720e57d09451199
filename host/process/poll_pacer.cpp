/*
 * Gives 3000 brief waits, then 8 ms, 16 ms and so on, with 512 ms followed by the limit of one
 * second, until inputArrived() starts the run again.
 */
#include "host/process/poll_pacer.hpp"

#include <algorithm>

uint32_t PollPacer::nextEmptyWait() {
  if (emptyPolls < QuietAfterPolls) {
    ++emptyPolls;
    return BriefWaitMicroseconds;
  }
  uint32_t wait = quietWait;
  quietWait = std::min(quietWait * 2, LongestWaitMicroseconds);
  return wait;
}
