// SPDX-License-Identifier: MIT
// Stand-ins for the compose and show screens in the flow tests: they record the shared
// state of the run they are handed, and draw nothing.
#pragma once

#include <optional>

#include "message/message_run.hpp"

struct MessageScreensRecord {
  int composeCalls = 0;
  int showCalls = 0;
  std::optional<MessageRun> handed;  // a copy of the state at the last call
};

// Reset before every flow test.
MessageScreensRecord& MessageScreens();
