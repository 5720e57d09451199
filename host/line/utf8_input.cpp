// SPDX-License-Identifier: MIT
#include "host/line/utf8_input.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "host/terminal/cp437.hpp"

namespace {

// The upper half of CP437 sorted by code point, for the reverse lookup. The glyphs of the
// control bytes are left out on purpose: a typed ☺ must not become Ctrl-A.
const std::array<std::pair<char32_t, uint8_t>, 128>& UpperHalfByCodePoint() {
  static const std::array<std::pair<char32_t, uint8_t>, 128> table = [] {
    std::array<std::pair<char32_t, uint8_t>, 128> entries{};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      entries[byte - 0x80] = {Cp437ToUnicode(static_cast<uint8_t>(byte)), static_cast<uint8_t>(byte)};
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return table;
}

// The smallest code point each sequence length may carry; anything below is overlong.
constexpr char32_t SmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

// The length of the sequence a lead byte starts (C2..F4), or 0 for any other byte.
size_t AnnouncedLength(uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The character of a complete sequence, or 0 when it is overlong, a surrogate or too large.
char32_t WellFormedCharacter(std::string_view sequence) {
  static constexpr uint8_t LeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t character = static_cast<uint8_t>(sequence[0]) & LeadBits[sequence.size()];
  for (size_t index = 1; index < sequence.size(); ++index)
    character = (character << 6) | (static_cast<uint8_t>(sequence[index]) & 0x3F);
  const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
  if (character < SmallestOfLength[sequence.size()] || surrogate || character > 0x10FFFF) return 0;
  return character;
}

}  // namespace

uint8_t UnicodeToCp437High(char32_t character) {
  const auto& table = UpperHalfByCodePoint();
  auto found = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{character, 0});
  return found != table.end() && found->first == character ? found->second : 0;
}

std::string Utf8InputDecoder::feed(std::string_view bytes) {
  std::string out;
  for (char byte : bytes) take(static_cast<uint8_t>(byte), out);
  return out;
}

std::string Utf8InputDecoder::finish() {
  std::string out;
  if (continuationsLeft > 0) drop(out);
  continuationsLeft = 0;
  return out;
}

void Utf8InputDecoder::drop(std::string& out) const {
  if (standIn != '\0') out += standIn;
}

void Utf8InputDecoder::take(uint8_t byte, std::string& out) {
  if (continuationsLeft > 0 && (byte & 0xC0) == 0x80) {
    codePoint = (codePoint << 6) | (byte & 0x3F);
    if (--continuationsLeft > 0) return;
    const uint8_t cp437 = codePoint >= SmallestOfLength[sequenceLength] ? UnicodeToCp437High(codePoint) : 0;
    if (cp437 != 0) {
      out += static_cast<char>(cp437);
    } else {
      drop(out);
    }
    return;
  }
  if (continuationsLeft > 0) drop(out);  // a sequence cut short; this byte starts afresh
  continuationsLeft = 0;
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if ((byte & 0xE0) == 0xC0) {
    codePoint = byte & 0x1F, continuationsLeft = 1, sequenceLength = 2;
  } else if ((byte & 0xF0) == 0xE0) {
    codePoint = byte & 0x0F, continuationsLeft = 2, sequenceLength = 3;
  } else if ((byte & 0xF8) == 0xF0) {
    codePoint = byte & 0x07, continuationsLeft = 3, sequenceLength = 4;
  } else {
    drop(out);  // a continuation byte on its own, or a byte no UTF-8 text holds
  }
}

std::string Cp437LineInput::feed(std::string_view bytes, HostTime now) {
  std::string out = release(now);
  for (const char byte : bytes) take(static_cast<uint8_t>(byte), out);
  if (!bytes.empty()) lastByteTime = now;
  return out;
}

std::string Cp437LineInput::release(HostTime now) {
  if (pending.empty() || now < deadline()) return "";
  std::string out;
  out.swap(pending);
  return out;
}

void Cp437LineInput::take(uint8_t byte, std::string& out) {
  if (!pending.empty()) {
    if (IsContinuation(byte)) {
      pending += static_cast<char>(byte);
      if (pending.size() == length) finish(out);
      return;
    }
    out += pending;  // no UTF-8: the bytes were CP437 characters
    pending.clear();
  }
  length = AnnouncedLength(byte);
  if (length == 0) {
    out += static_cast<char>(byte);
  } else {
    pending = static_cast<char>(byte);
  }
}

void Cp437LineInput::finish(std::string& out) {
  const char32_t character = WellFormedCharacter(pending);
  const uint8_t cp437 = character != 0 ? UnicodeToCp437High(character) : 0;
  if (cp437 != 0) {
    out += static_cast<char>(cp437);
  } else {
    out += pending;
  }
  pending.clear();
}

std::string Utf8ToCp437(std::string_view text) {
  Utf8InputDecoder decoder('?');
  std::string cp437 = decoder.feed(text);
  return cp437 + decoder.finish();
}

std::string TypedTextAsCp437(std::string_view text) {
  Cp437LineInput input;
  const HostTime typed{};
  std::string converted = input.feed(text, typed);
  return converted + input.release(typed + Cp437LineInput::Wait);
}
