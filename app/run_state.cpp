#include "app/run_state.hpp"

MessageRun MessageRunOf(const RunState& run) {
  MessageRun message;
  message.language = run.settings.language;
  message.scrollMode = run.settings.scrollMode;
  message.buildStamp = run.buildStamp;
  message.deliveryByName = run.settings.deliveryByName;
  message.targetLine = run.targetLine;
  message.allLines = run.allLines;
  message.recipientName = run.recipient.recipientName;
  message.recipientOnline = run.recipient.online;
  return message;
}
