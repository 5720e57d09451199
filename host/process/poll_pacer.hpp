// How long an empty poll waits: briefly while input may be on its way (so that a lone ESC is
// prompt and a sequence whose bytes come up to 20 ms apart still decodes as one key), then,
// once the line has been quiet for a long run of polls, a wait that doubles with every poll
// up to LongestWaitMicroseconds (so that an idle door costs nothing). The host's wait ends at
// once when input comes, and earlier when a timed decision (a lone ESC) falls due.
#pragma once

#include <cstdint>

class PollPacer {
 public:
  static constexpr uint32_t BriefWaitMicroseconds = 70;  // about 0.1 ms with the wake-up
  static constexpr uint32_t QuietAfterPolls = 3000;
  static constexpr uint32_t FirstQuietWaitMicroseconds = 8000;
  static constexpr uint32_t LongestWaitMicroseconds = 1000000;

  // The wait of the next empty poll, which is counted.
  uint32_t nextEmptyWait();
  // Input came: brief waits again, and the count starts again.
  void inputArrived() {
    emptyPolls = 0;
    quietWait = FirstQuietWaitMicroseconds;
  }

 private:
  uint32_t emptyPolls = 0;
  uint32_t quietWait = FirstQuietWaitMicroseconds;
};
