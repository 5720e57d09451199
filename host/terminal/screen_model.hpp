// SPDX-License-Identifier: MIT
// The local screen as the host keeps it: 80 × 25 cells of a CP437 byte and an attribute,
// the cursor with its pending wrap, and the current attribute. It is the one truth for
// where the cursor is, what the test host dumps, and what each terminal encoder sends.
#pragma once

#include <array>
#include <cstdint>

class ScreenModel {
 public:
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
  };

  ScreenModel();

  // Writes bytes at the cursor: '\n' next row column 1 (scrolls at row 25), '\r' column 1,
  // form feed blanks the screen in 0x07 and homes the cursor; every other byte is a glyph.
  void write(const char* bytes, int length);
  void putByte(uint8_t byte);
  void gotoXY(int column, int row);  // 1-based, clamped to 1..80 and 1..25
  void setAttribute(uint8_t attribute);
  void clearToEndOfLine();  // blanks from the cursor to column 80 in the current attribute

  uint8_t attribute() const { return currentAttribute; }
  int cursorColumn() const { return column; }  // 1-based
  int cursorRow() const { return row; }        // 1-based
  bool wrapPending() const { return pendingWrap; }
  const Cell& cell(int cellColumn, int cellRow) const;  // 1-based

  // Change tracking for the encoders: raised by every change of a cell or of the cursor.
  uint64_t changeCount() const { return changes; }
  uint64_t scrollCount() const { return scrolls; }  // rows scrolled up since construction
  uint64_t clearCount() const { return clears; }    // form feeds since construction

 private:
  void newLine();
  void scrollUp();

  std::array<std::array<Cell, Columns>, Rows> cells;
  int column = 1;
  int row = 1;
  bool pendingWrap = false;
  uint8_t currentAttribute = 0x07;
  uint64_t changes = 0;
  uint64_t scrolls = 0;
  uint64_t clears = 0;
};
