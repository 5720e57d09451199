// SPDX-License-Identifier: MIT
// A small ANSI terminal for the encoder's tests: it applies the bytes a terminal receives to
// an 80 x 25 screen, the way BBS terminals and xterm differ where they differ.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/terminal/screen_model.hpp"

class AnsiTerminal {
 public:
  // The ways terminals differ that the encoder must not depend on.
  struct Habits {
    bool utf8 = false;
    bool wrapAtOnce = false;       // writing column 80 moves to the next row (ANSI.SYS) instead of
                                   // leaving a wrap pending (VT100, xterm)
    bool lineFeedReturns = false;  // LF also returns to column 1 (a connection adding CR)
    bool clearHomes = false;       // ESC[2J also homes the cursor
    // The colours of a fresh screen and of SGR 0: white on black, or black on white as on
    // many an xterm. Bold over them brightens the default foreground.
    uint8_t defaultAttribute = 0x07;
  };

  AnsiTerminal();
  explicit AnsiTerminal(Habits habits);

  void receive(std::string_view bytes);

  const ScreenModel::Cell& cell(int column, int row) const { return cells[row - 1][column - 1]; }
  int column() const { return cursorColumn; }
  int row() const { return cursorRow; }
  int scrolls() const { return scrolled; }
  // Controls outside a sequence other than CR, LF and BS, and sequences it does not know.
  const std::string& faults() const { return faultText; }

 private:
  void print(uint8_t character);
  void lineFeed();
  void sequence(std::string_view parameters, char final);
  void selectGraphicRendition(std::string_view parameters);

  Habits habits;
  std::array<std::array<ScreenModel::Cell, 80>, 25> cells{};
  int cursorColumn = 1;
  int cursorRow = 1;
  bool wrapPending = false;
  bool autoWrap = true;
  uint8_t attribute = 0x07;
  int scrolled = 0;
  std::string pending;  // an escape sequence or UTF-8 character not yet complete
  std::string faultText;
};
