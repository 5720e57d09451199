// How long an empty poll waits: briefly while input may be on its way (so that a lone ESC is
// prompt and a sequence whose bytes come up to 20 ms apart still decodes as one key), longer
// once the line has been quiet for a long run of polls (so that an idle door costs nothing).
#pragma once

#include <cstdint>

class PollPacer {
 public:
  static constexpr uint32_t BriefWaitMicroseconds = 70;  // about 0.1 ms with the wake-up
  static constexpr uint32_t QuietWaitMicroseconds = 8000;
  static constexpr uint32_t QuietAfterPolls = 3000;

  // The wait of the next empty poll, which is counted.
  uint32_t nextEmptyWait();
  // Input came: the count starts again.
  void inputArrived() { emptyPolls = 0; }

 private:
  uint32_t emptyPolls = 0;
};
