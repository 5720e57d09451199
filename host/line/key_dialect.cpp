// SPDX-License-Identifier: MIT
#include "host/line/key_dialect.hpp"

#include "term/key_sequences.hpp"

namespace {

KeyDecoder::DeleteByte DeleteByteOf(KeyDialect dialect) {
  switch (dialect) {
    case KeyDialect::AnsiBbs:
      return KeyDecoder::DeleteByte::Delete;
    case KeyDialect::Xterm:
      return KeyDecoder::DeleteByte::Backspace;
    case KeyDialect::Auto:
      break;
  }
  return KeyDecoder::DeleteByte::Auto;
}

}  // namespace

std::optional<KeyDialect> KeyDialectFromName(std::string_view name) {
  if (name == "ansi-bbs") return KeyDialect::AnsiBbs;
  if (name == "xterm") return KeyDialect::Xterm;
  if (name == "auto") return KeyDialect::Auto;
  return std::nullopt;
}

KeyDialectRewriter::KeyDialectRewriter(KeyDialect dialect)
    : decoder(KeyDecoder::Caller(DeleteByteOf(dialect))) {}

void KeyDialectRewriter::setDialect(KeyDialect dialect) { decoder.setDeleteByte(DeleteByteOf(dialect)); }

// The decoder counts its time from the epoch of the host's clock.
std::string KeyDialectRewriter::rewrite(std::string_view bytes, HostTime now) {
  std::string out = release(now);
  for (const char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), now.time_since_epoch());
  takeKeys(out);
  return out;
}

std::string KeyDialectRewriter::release(HostTime now) {
  decoder.advance(now.time_since_epoch());
  std::string out;
  takeKeys(out);
  return out;
}

std::string KeyDialectRewriter::releaseAll() {
  decoder.endSequence();
  std::string out;
  takeKeys(out);
  return out;
}

HostTime KeyDialectRewriter::deadline() const {
  const KeyDecoder::Time due = decoder.deadline();
  return due == KeyDecoder::NoDeadline ? Never : HostTime(due);
}

// Keys the door has no form for (function keys) are dropped: the door would type the last
// characters of their sequences.
void KeyDialectRewriter::takeKeys(std::string& out) {
  while (decoder.keyReady()) {
    const uint16_t key = decoder.takeKey();
    if (key <= 0xFF) {
      out += static_cast<char>(key);
    } else {
      out += DoorBytesFor(key);
    }
  }
}
