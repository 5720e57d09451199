// SPDX-License-Identifier: MIT
#include "app/run_state.hpp"

#include "term/host.hpp"

// The cast matters for negative levels: kept as a signed -1, the level would be below every
// caller's, and even level 0 could write.
bool MayWrite(int16_t level) { return HostData().user.level >= static_cast<uint16_t>(level); }

// Takes the run as it stands, so targetLine and recipient have to be set before the call.
MessageRun MessageRunOf(const RunState& run) {
  MessageRun message;
  message.language = run.settings.language;
  message.scrollMode = run.settings.scrollMode;
  message.buildStamp = run.buildStamp;
  message.deliveryByName = run.settings.deliveryByName;
  message.mayReply = MayWrite(run.settings.userLevel);
  message.targetLine = run.targetLine;
  message.allLines = run.allLines;
  message.recipientName = run.recipient.recipientName;
  message.recipientOnline = run.recipient.online;
  message.recipientWholeName = run.recipient.wholeName;
  return message;
}
