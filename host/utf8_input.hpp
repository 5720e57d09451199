// Turns what a UTF-8 terminal types into the CP437 bytes the door works with: ASCII passes
// as it is, a character that CP437 has becomes its byte, anything else (and every broken
// sequence) is dropped. Sequences may arrive split across reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Utf8InputDecoder {
 public:
  std::string feed(std::string_view bytes);

 private:
  void take(uint8_t byte, std::string& out);

  char32_t codePoint = 0;
  int continuationsLeft = 0;
  int sequenceLength = 0;
};

// The CP437 byte 0x80..0xFF that shows `character`, or 0 when CP437 has none there.
uint8_t UnicodeToCp437High(char32_t character);
