// SPDX-License-Identifier: MIT
#include "host/line/key_dialect.hpp"

#include <chrono>

#include "term/key_sequences.hpp"

namespace {

// The rewriter's moments, in milliseconds of the line's clock, as the decoder's time.
KeyDecoder::Time DecoderTime(uint64_t milliseconds) {
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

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

std::string KeyDialectRewriter::rewrite(std::string_view bytes, uint64_t nowMilliseconds) {
  std::string out = release(nowMilliseconds);
  for (const char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), DecoderTime(nowMilliseconds));
  takeKeys(out);
  return out;
}

std::string KeyDialectRewriter::release(uint64_t nowMilliseconds) {
  decoder.advance(DecoderTime(nowMilliseconds));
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

uint64_t KeyDialectRewriter::deadline() const {
  const KeyDecoder::Time due = decoder.deadline();
  if (due == KeyDecoder::NoDeadline) return UINT64_MAX;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(due).count());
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
