// SPDX-License-Identifier: MIT
// Messages sent as the door sends them, for the tests of telling a caller at once: to a
// line, with a recipient file beside it when by name, or into a caller's mailbox.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message/mailbox.hpp"
#include "message/message_format.hpp"
#include "message/message_store.hpp"

struct SentMessage {
  int line = 0;           // 0: into the mailbox of `recipient`
  std::string recipient;  // "" for a message by line
};

inline void SendMessages(const std::string& systemDirectory, const std::vector<SentMessage>& messages,
                         const std::string& sender, int16_t senderLine) {
  for (const SentMessage& message : messages) {
    const std::string bytes = MessageFileBytes(sender, senderLine, "Lunch?", "At noon.");
    if (message.line == 0) {
      ASSERT_EQ(DeliverToMailbox(systemDirectory, message.recipient, bytes), Delivery::Delivered);
    } else {
      const std::optional<std::string> recipient =
          message.recipient.empty() ? std::nullopt : std::optional<std::string>(message.recipient);
      ASSERT_EQ(WriteMessageToLine(systemDirectory, message.line, bytes, recipient), 0);
    }
  }
}
