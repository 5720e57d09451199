// SPDX-License-Identifier: MIT
// The editing operations behind the keys: typing, deleting and moving the cursor. They
// change only the text and the cursor; the next refresh lays out and draws the result. The
// moves between rows take the row positions from the layout's one scan of the rows.
#include <algorithm>
#include <cstdint>

#include "editor/edit_window.hpp"

void EditWindow::insertChar(uint8_t character) {
  if (!canEdit()) return;
  const auto typed = static_cast<char>(character);
  if (replacement.finishesWord(typed)) replacement.replaceWordBefore(content);
  content.insert(typed);
}

void EditWindow::backspace() {
  if (canEdit()) content.backspace();
}

void EditWindow::deleteChar() {
  if (canEdit()) content.deleteForward();
}

void EditWindow::cursorLeft() {
  if (!failed) content.moveLeft();
}

void EditWindow::cursorRight() {
  if (failed) return;
  if (content.at(content.cursor()) == '\n') {
    insertChar(' ');
  } else {
    content.moveRight();
  }
}

// Moves the cursor onto `row`, `column` positions after the row's start entry, or onto the
// row's first or last position when that lies outside the row.
void EditWindow::moveToRow(uint32_t row, uint32_t column) {
  const RowPositions positions = rowLayout.positionsOf(content, static_cast<uint16_t>(row));
  if (positions.exists)
    content.moveCursorTo(std::clamp(positions.entry + column, positions.first, positions.last));
}

void EditWindow::cursorDown() {
  if (!failed) moveToRow(rowLayout.cursorTextRow() + 1u, rowLayout.cursorCol());
}

void EditWindow::cursorUp() {
  if (!failed && rowLayout.cursorTextRow() > 0)
    moveToRow(rowLayout.cursorTextRow() - 1u, rowLayout.cursorCol());
}

// The column a page move keeps: the cursor's distance from its row's start.
uint32_t EditWindow::columnFromRowStart() const {
  return content.cursor() -
         std::min<uint32_t>(content.cursor(), rowLayout.rowStart(rowLayout.cursorTextRow()));
}

void EditWindow::pageDown() {
  if (failed) return;
  const uint32_t line = rowLayout.cursorTextRow();
  moveToRow(std::min<uint32_t>(line + rowLayout.height(), rowLayout.lastRow()), columnFromRowStart());
}

void EditWindow::pageUp() {
  if (failed) return;
  const uint32_t line = rowLayout.cursorTextRow();
  moveToRow(line > rowLayout.height() ? line - rowLayout.height() : 0, columnFromRowStart());
}

void EditWindow::enterKey() {
  if (content.editable()) {
    insertChar('\n');
  } else {
    cursorDown();
  }
}

// Home and End stay on the cursor's row: its start entry may be a character of the row
// above (the newline above an empty row), and the character before the next row's start
// may be one of the next row (a blank dropped after a newline). Home goes to the first
// position the row shows: past the blanks it dropped, which its entry is beyond.
void EditWindow::cursorHome() {
  if (failed) return;
  const RowPositions positions = rowLayout.positionsOf(content, rowLayout.cursorTextRow());
  content.moveCursorTo(std::max(positions.first, positions.entry));
}

void EditWindow::cursorEnd() {
  if (!failed) content.moveCursorTo(rowLayout.positionsOf(content, rowLayout.cursorTextRow()).end);
}

void EditWindow::deleteLine() {
  if (!canEdit()) return;
  const uint32_t line = rowLayout.cursorTextRow();
  const uint32_t length = content.length();
  uint32_t start = rowLayout.rowStart(line);
  uint32_t end = line == rowLayout.lastRow() ? length : rowLayout.rowStart(line + 1);
  // An empty row starts at the newline that ends the row above: that newline stays, so
  // that the rows above and below stay apart; the row's own characters and newline go.
  if (line > 0 && content.at(start) == '\n') {
    ++start;
    if (end == start && end < length) ++end;
  }
  if (start < end) {
    content.remove(start, end - start);
  } else if (start < length) {
    content.remove(start, 1);  // an empty first row: the row below moves up onto it
  } else if (start > 0) {
    content.remove(--start, 1);  // an empty last row has no newline of its own; the one that opened it goes
  }
  content.moveCursorTo(start);
}

void EditWindow::deleteWord() {
  if (canEdit()) content.deleteWord();
}
