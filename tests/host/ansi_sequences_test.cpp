// SPDX-License-Identifier: MIT
#include "host/terminal/ansi_sequences.hpp"

#include <gtest/gtest.h>

namespace {

struct SgrCase {
  std::optional<uint8_t> from;
  uint8_t to;
  std::string expected;
};

TEST(SelectGraphicRendition, ShortestSequenceBetweenAttributes) {
  const SgrCase cases[] = {
      {0x07, 0x07, ""},                       // nothing whose effect is there
      {std::nullopt, 0x07, "\x1b[0;37;40m"},  // unknown terminal: a reset and both colours
      {std::nullopt, 0x1F, "\x1b[0;1;37;44m"},
      {0x07, 0x1F, "\x1b[1;44m"},       // bright white on blue
      {0x1F, 0x17, "\x1b[0;37;44m"},    // leaving bold needs a reset
      {0x07, 0x8C, "\x1b[1;5;31m"},     // blink, bright red
      {0x8C, 0x0C, "\x1b[0;1;31;40m"},  // leaving blink needs a reset
      {0x17, 0x07, "\x1b[40m"},         // a reset would leave the default colours
      {0x70, 0x07, "\x1b[37;40m"},
      {0x1E, 0x1F, "\x1b[37m"},       // only the foreground
      {0x4F, 0x1F, "\x1b[44m"},       // only the background
      {0x0E, 0x06, "\x1b[0;33;40m"},  // brown is ANSI yellow
      {0x03, 0x05, "\x1b[35m"},       // cyan to magenta
      {0x01, 0x10, "\x1b[30;44m"},
      {0x0F, 0x8F, "\x1b[5m"},
  };
  for (const SgrCase& test : cases) {
    EXPECT_EQ(SelectGraphicRendition(test.from, test.to), test.expected)
        << "from " << (test.from ? std::to_string(*test.from) : "unknown") << " to " << int(test.to);
  }
}

TEST(SelectGraphicRendition, PcColoursMapToAnsiColours) {
  const char* foreground[] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  for (int color = 0; color < 8; ++color) {
    std::string expected = "\x1b[0;" + std::string(foreground[color]) + ";40m";
    EXPECT_EQ(SelectGraphicRendition(std::nullopt, static_cast<uint8_t>(color)), expected) << color;
    std::string background = "\x1b[4" + std::string(foreground[color] + 1) + "m";
    if (color != 0) {
      EXPECT_EQ(SelectGraphicRendition(0x07, static_cast<uint8_t>(0x07 | color << 4)), background) << color;
    }
  }
}

struct MoveCase {
  CursorPlace from;
  int column;
  int row;
  std::string expected;
};

TEST(CursorMove, CheapestWayToEachPlace) {
  const CursorPlace unknown{};
  const MoveCase cases[] = {
      {unknown, 1, 1, "\x1b[H"},
      {unknown, 1, 5, "\x1b[5H"},
      {unknown, 12, 1, "\x1b[;12H"},
      {unknown, 12, 5, "\x1b[5;12H"},
      {{5, 5, true}, 5, 5, ""},
      {{10, 5, true}, 1, 5, "\r"},
      {{10, 5, true}, 1, 6, "\r\n"},
      {{3, 5, true}, 1, 6, "\r\n"},
      {{1, 5, true}, 1, 7, "\n\n"},
      {{1, 5, true}, 1, 10, "\x1b[5B"},
      {{10, 5, true}, 9, 5, "\b"},
      {{10, 5, true}, 7, 5, "\b\b\b"},
      {{10, 5, true}, 5, 5, "\x1b[5D"},
      {{10, 5, true}, 11, 5, "\x1b[C"},
      {{10, 5, true}, 30, 5, "\x1b[20C"},
      {{10, 5, true}, 10, 4, "\x1b[A"},
      {{10, 5, true}, 10, 6, "\x1b[B"},  // no LF away from column 1
      {{20, 5, true}, 2, 5, "\r\x1b[C"},
      {{10, 5, true}, 2, 4, "\x1b[4;2H"},
      {{70, 20, true}, 3, 2, "\x1b[2;3H"},
      {{10, 5, true}, 3, 6, "\x1b[6;3H"},
      {{70, 10, true}, 11, 11, "\r\n\x1b[10C"},  // a LF after a CR lands right even as CR LF
      {{10, 5, true}, 1, 1, "\x1b[H"},
  };
  for (const MoveCase& test : cases) {
    EXPECT_EQ(CursorMove(test.from, test.column, test.row), test.expected)
        << "from " << test.from.column << "," << test.from.row << (test.from.known ? "" : " unknown")
        << " to " << test.column << "," << test.row;
  }
}

}  // namespace
