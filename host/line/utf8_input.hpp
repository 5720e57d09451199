// SPDX-License-Identifier: MIT
// Turns what a UTF-8 terminal types into the CP437 bytes the door works with: ASCII passes
// as it is, a character that CP437 has becomes its byte, anything else (and every broken
// sequence) is dropped. Sequences may arrive split across reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/host_clock.hpp"

class Utf8InputDecoder {
 public:
  // `missing` stands in for each character CP437 lacks and each broken sequence; 0 drops them.
  explicit Utf8InputDecoder(char missing = '\0') : standIn(missing) {}

  std::string feed(std::string_view bytes);
  // The end of the text: a sequence left open is broken.
  std::string finish();

 private:
  void take(uint8_t byte, std::string& out);
  void drop(std::string& out) const;

  char standIn;
  char32_t codePoint = 0;
  int continuationsLeft = 0;
  int sequenceLength = 0;
};

// What a caller types on a CP437 line, where a BBS may pass a UTF-8 terminal's bytes on
// untranslated: a well-formed UTF-8 sequence of a character CP437 has becomes that character's
// byte; every other byte is CP437 as it is. (Two CP437 characters that happen to form such a
// sequence, as "├⌐" forms é, are taken as the UTF-8 character.) A sequence's start is held
// until the sequence is complete, broken, or Wait old.
class Cp437LineInput {
 public:
  static constexpr std::chrono::milliseconds Wait{40};

  std::string feed(std::string_view bytes, HostTime now);
  // The held start of a sequence, as CP437, once it is Wait old; "" otherwise.
  std::string release(HostTime now);
  bool holding() const { return !pending.empty(); }
  HostTime deadline() const { return lastByteTime + Wait; }

 private:
  void take(uint8_t byte, std::string& out);
  void finish(std::string& out);

  std::string pending;  // a lead byte and the continuation bytes after it so far
  size_t length = 0;    // the sequence length its lead byte announces
  HostTime lastByteTime{};
};

// A whole text as Cp437LineInput takes it when typed (a name from a drop file, which a BBS may
// write in UTF-8 or in CP437).
std::string TypedTextAsCp437(std::string_view text);

// A whole UTF-8 text (a name or a city given on a command line) as CP437 bytes: each
// character CP437 lacks, and each broken sequence, becomes '?'.
std::string Utf8ToCp437(std::string_view text);

// The CP437 byte 0x80..0xFF that shows `character`, or 0 when CP437 has none there.
uint8_t UnicodeToCp437High(char32_t character);
