/*
 * Gives 3000 successive empty polls the brief wait, later ones the quiet wait.
 */
#include "host/poll_pacer.hpp"

uint32_t PollPacer::nextEmptyWait() {
  if (emptyPolls < QuietAfterPolls) {
    ++emptyPolls;
    return BriefWaitMicroseconds;
  }
  return QuietWaitMicroseconds;
}
