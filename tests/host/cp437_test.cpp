// SPDX-License-Identifier: MIT
#include "host/terminal/cp437.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Checks the CP437 table from two sides: chosen bytes must give the expected UTF-8 text through
// AppendUtf8, and all 256 bytes together must give as many different characters through
// Cp437ToUnicode as the set at the end expects.
TEST(Cp437, BytesBecomeTheirGlyphsInUtf8) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0A, "\u25D9"}, {0x0D, "\u266A"},
      {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {'A', "A"},       {0x7E, "~"},      {0x7F, "\u2302"},
      {0x80, "\u00C7"}, {0x9E, "\u20A7"}, {0xB3, "\u2502"}, {0xC4, "\u2500"}, {0xC9, "\u2554"},
      {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    // New for each byte, since AppendUtf8 adds to what is there.
    std::string text;
    AppendUtf8(text, c.byte);
    EXPECT_EQ(c.utf8, text) << static_cast<int>(c.byte);
  }
}

TEST(Cp437, EveryByteHasADistinctCharacter) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(byte)));
  EXPECT_EQ(255u, seen.size());  // 0x00 and 0x20 both show as a blank
}

}  // namespace
