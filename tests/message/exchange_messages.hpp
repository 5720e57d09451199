// SPDX-License-Identifier: MIT
// Numbered test messages for the exchange between processes: every byte of a message follows
// from its number, so any reader can tell a complete message from a torn one.
#pragma once

#include <string>

#include "message/message_format.hpp"

// The complete file bytes of message `id`: sender, subject "m<id>" and a body of a length
// that varies with the number (up to a few thousand bytes, over many lines).
inline std::string ExchangeMessageBytes(long long id) {
  std::string body;
  size_t length = static_cast<size_t>((id * 7919) % 4000) + 1;
  for (size_t i = 0; i < length; ++i) body += (i % 61 == 60) ? '\n' : static_cast<char>('a' + (id + i) % 26);
  const std::string sender = std::string("Writer ").append(std::to_string(id / 1000000));
  const std::string subject = std::string("m").append(std::to_string(id));
  return MessageFileBytes(sender, static_cast<int16_t>(id % 90 + 1), subject, body.c_str());
}

// The number in the subject line, or -1 when there is none.
inline long long ExchangeMessageId(const std::string& bytes) {
  size_t subject = bytes.find("\r\nm");
  if (subject == std::string::npos) return -1;
  return std::strtoll(bytes.c_str() + subject + 3, nullptr, 10);
}
