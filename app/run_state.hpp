// SPDX-License-Identifier: MIT
// The state of one run of the door: made by the entry, alive until the run ends. The message
// screens get their part of it as a MessageRun.
#pragma once

#include <cstdint>
#include <string>

#include "app/online_list.hpp"
#include "app/settings.hpp"
#include "message/message_run.hpp"

struct RunState {
  Settings settings;
  std::string buildStamp;

  // The choice at the line prompt.
  int16_t targetLine = 0;  // 1 .. highest line, or 999 for all lines
  bool allLines = false;

  OnlineListing recipient;      // the record of targetLine, read after the choice
  uint8_t environmentKind = 0;  // what the info screen found last
};

// Whether the caller's access level reaches `level` (UserLevel, AllLinesLevel); both compared
// as unsigned 16-bit numbers, so a level of -1 admits only 65535.
bool MayWrite(int16_t level);

// The part of the run that the compose and show screens work with.
MessageRun MessageRunOf(const RunState& run);
