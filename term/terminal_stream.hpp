// SPDX-License-Identifier: MIT
// The small base of both terminal streams: how colours and the cursor are driven.
#pragma once

#include <cstdint>

class TerminalStream {
 public:
  static constexpr uint16_t HostMode = 1;  // colours and cursor through the host services
  static constexpr uint16_t AnsiMode = 2;  // colours and cursor as ANSI sequences in the text

  void setMode(uint16_t value) { streamMode = value; }
  uint16_t mode() const { return streamMode; }

 protected:
  uint16_t streamMode = 0;
};
