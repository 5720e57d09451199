// SPDX-License-Identifier: MIT
#include "host/terminal/screen_model.hpp"

#include <algorithm>

namespace {
constexpr uint8_t FormFeed = 0x0C;
constexpr uint8_t BlankAttribute = 0x07;
}  // namespace

ScreenModel::ScreenModel() = default;

void ScreenModel::write(const char* bytes, int length) {
  for (int index = 0; index < length; ++index) putByte(static_cast<uint8_t>(bytes[index]));
}

// LF returns to column 1 as well as moving down. Bytes without a case of their own, such as
// backspace, are stored as glyphs.
void ScreenModel::putByte(uint8_t byte) {
  switch (byte) {
    case '\n':
      pendingWrap = false;
      column = 1;
      newLine();
      break;
    case '\r':
      pendingWrap = false;
      column = 1;
      break;
    case FormFeed:
      // Clears to the fixed blank attribute, while currentAttribute keeps its value for the text
      // that follows.
      for (auto& cellRow : cells) cellRow.fill(Cell{' ', BlankAttribute});
      column = 1;
      row = 1;
      pendingWrap = false;
      ++clears;
      break;
    default:
      // The wrap happens only when the next glyph needs the room, as on VT100/xterm.
      if (pendingWrap) {
        pendingWrap = false;
        column = 1;
        newLine();
      }
      cells[row - 1][column - 1] = Cell{byte, currentAttribute};
      // After the last column the cursor stays there with the wrap pending, so a CR or gotoXY
      // coming next cancels it and no extra line appears.
      if (column == Columns)
        pendingWrap = true;
      else
        ++column;
      break;
  }
  ++changes;
}

void ScreenModel::gotoXY(int newColumn, int newRow) {
  // Clamping keeps the cursor within the grid, which the unchecked cell indexing elsewhere depends
  // on.
  column = std::clamp(newColumn, 1, Columns);
  row = std::clamp(newRow, 1, Rows);
  pendingWrap = false;
  ++changes;
}

void ScreenModel::setAttribute(uint8_t attribute) { currentAttribute = attribute; }

void ScreenModel::clearToEndOfLine() {
  auto& cellRow = cells[row - 1];
  // The cursor's own cell is cleared too, in the current attribute; the cursor and a pending wrap
  // stay as they are.
  std::fill(cellRow.begin() + (column - 1), cellRow.end(), Cell{' ', currentAttribute});
  ++changes;
}

const ScreenModel::Cell& ScreenModel::cell(int cellColumn, int cellRow) const {
  // A position outside the screen reads the nearest edge cell.
  return cells[std::clamp(cellRow, 1, Rows) - 1][std::clamp(cellColumn, 1, Columns) - 1];
}

// Moves the cursor down one row; below row 25 the screen scrolls instead.
void ScreenModel::newLine() {
  if (row < Rows)
    ++row;
  else
    scrollUp();
}

void ScreenModel::scrollUp() {
  // Moving front to back is sound for this overlap, as each row is read before it is overwritten.
  std::move(cells.begin() + 1, cells.end(), cells.begin());
  cells[Rows - 1].fill(Cell{' ', currentAttribute});
  ++scrolls;
}
