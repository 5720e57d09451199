// SPDX-License-Identifier: MIT
#include "tests/app/message_screens_double.hpp"

#include "message/compose_and_send.hpp"
#include "message/receive_and_show.hpp"

// Returns a reference to the one shared record, so a test can reset it by assignment.
MessageScreensRecord& MessageScreens() {
  static MessageScreensRecord record;
  return record;
}

int ComposeAndSend(const MessageRun& run) {
  ++MessageScreens().composeCalls;
  MessageScreens().handed = run;
  return 0;
}

// The empty result means that no reply is ever started from here.
std::optional<ReplyStart> ShowWaitingMessage(const MessageRun& run) {
  ++MessageScreens().showCalls;
  MessageScreens().handed = run;
  return std::nullopt;
}
