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
void EditWindow::moveToRow(TextRow row, Column column) {
  const RowPositions positions = rowLayout.positionsOf(content, row);
  if (positions.exists)
    content.moveCursorTo(std::clamp(positions.entry + column, positions.first, positions.last));
}

void EditWindow::cursorDown() {
  if (!failed) moveToRow(rowLayout.cursorTextRow() + OneRow, rowLayout.cursorCol());
}

void EditWindow::cursorUp() {
  if (!failed && rowLayout.cursorTextRow() > TextRow{})
    moveToRow(rowLayout.cursorTextRow() - OneRow, rowLayout.cursorCol());
}

// The column a page move keeps: the cursor's distance from its row's start.
Column EditWindow::columnFromRowStart() const {
  return content.cursor() - std::min(content.cursor(), rowLayout.rowStart(rowLayout.cursorTextRow()));
}

void EditWindow::pageDown() {
  if (failed) return;
  const TextRow line = rowLayout.cursorTextRow();
  moveToRow(line + std::min(rowLayout.height(), rowLayout.lastRow() - line), columnFromRowStart());
}

void EditWindow::pageUp() {
  if (failed) return;
  const TextRow line = rowLayout.cursorTextRow();
  moveToRow(RowAbove(line, rowLayout.height()), columnFromRowStart());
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
  const TextRow line = rowLayout.cursorTextRow();
  const TextOffset length = content.length();
  TextOffset start = rowLayout.rowStart(line);
  TextOffset end = line == rowLayout.lastRow() ? length : rowLayout.rowStart(line + OneRow);
  // An empty row starts at the newline that ends the row above: that newline stays, so
  // that the rows above and below stay apart; the row's own characters and newline go.
  if (line > TextRow{} && content.at(start) == '\n') {
    ++start;
    if (end == start && end < length) ++end;
  }
  if (start < end) {
    content.remove(start, end);
  } else if (start < length) {
    content.remove(start, start + OneColumn);  // an empty first row: the row below moves up onto it
  } else if (start > TextOffset{}) {
    // An empty last row has no newline of its own; the one that opened it goes.
    --start;
    content.remove(start, start + OneColumn);
  }
  content.moveCursorTo(start);
}

void EditWindow::deleteWord() {
  if (canEdit()) content.deleteWord();
}
