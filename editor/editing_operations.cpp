// The editing operations behind the keys: typing, deleting and moving the cursor. They
// change only the text and the cursor; the next refresh lays out and draws the result.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editor/edit_window.hpp"
#include "editor/window_memory.hpp"

namespace {

constexpr uint16_t GrowthMargin = 512;  // the buffer grows when fewer bytes than this are free
constexpr uint16_t GrowthStep = 1024;
constexpr uint16_t LastStepBelowCeiling = 0xFBFF;  // above this the buffer goes to the ceiling

bool IsBlank(char character) { return character == ' '; }
bool IsNewline(char character) { return character == '\n'; }

// Makes room for one more character, keeping `allocatedBytes` current. False when the
// character must be dropped: the buffer is at its ceiling or did not grow; the text is
// whole either way, so the window goes on reading keys.
bool RoomForOneMore(EditWindow& window, uint32_t& allocatedBytes) {
  if (uint32_t{window.textLength} + GrowthMargin <= window.bufferSize) return true;
  if (window.bufferSize == EditWindow::MaximumBufferSize) return false;
  const uint32_t grown = window.bufferSize > LastStepBelowCeiling ? uint32_t{EditWindow::MaximumBufferSize}
                                                                  : uint32_t{window.bufferSize} + GrowthStep;
  void* block = WindowReallocate(window.text, grown);
  if (block == nullptr) return false;
  window.text = static_cast<char*>(block);
  window.bufferSize = static_cast<uint16_t>(grown);
  allocatedBytes = grown;
  return true;
}

// Removes `count` characters at `offset`, the terminator moving along.
void RemoveCharacters(EditWindow& window, uint16_t offset, uint16_t count) {
  std::memmove(window.text + offset, window.text + offset + count,
               size_t{window.textLength} - offset - count + 1u);
  window.textLength = static_cast<uint16_t>(window.textLength - count);
}

bool CanEdit(const EditWindow& window) { return window.editable != 0 && window.failed == 0; }
bool CanMove(const EditWindow& window) { return window.failed == 0; }

// The positions that belong to one row as the layout assigns the cursor to rows, the row's
// start entry (the offset its columns count from) and where End lands on it: on the newline
// that ends the row, at the end of the text, or on the last character the row shows.
struct RowPositions {
  bool exists = false;
  uint32_t entry = 0;
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t end = 0;
};

// The positions of row `target`, heard from a scan that starts at an earlier row.
struct RowFinder {
  uint32_t target;
  RowPositions found;
  bool ended = false;  // the target row ended before the text did

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    if (scan.row() + 1 == target) {
      found.exists = true;
      found.first = end.nextFirst;
    }
    if (scan.row() != target) return true;
    found.entry = scan.entry();
    found.last = end.nextFirst - 1;
    // A full row that is cut shows its characters up to the one before the break.
    found.end = end.kind == RowEnd::Cut ? std::max(found.first, end.offset - 1) : found.last;
    ended = true;
    return false;
  }
  void shows(uint32_t, uint16_t, char) {}
};

// Scans the text from the start of row `from` with the wrapping rules of the layout until
// row `target` (>= from) has ended. Starting at a row's start gives the same rows as a
// scan from the top of the text.
RowPositions FindRowPositions(const EditWindow& window, uint16_t from, uint16_t target) {
  RowScan scan(window.text, window.width, from, window.rowStart[from]);
  RowFinder finder{target, {}};
  if (from == target) finder.found = {true, scan.entry(), scan.first(), 0, 0};
  scan.run(window.textLength, finder);
  if (scan.row() == target && !finder.ended) {
    // The end of the text belongs to the last row.
    finder.found.entry = scan.entry();
    finder.found.last = finder.found.end = window.textLength;
  }
  return finder.found;
}

// The row before `row`, from which a scan sees where `row` begins: its start entry may be a
// character that still belongs to the row above (a newline, a dropped blank, a cut word).
uint16_t RowAbove(uint16_t row) { return row == 0 ? 0 : static_cast<uint16_t>(row - 1); }

// Moves the cursor onto `target`, `column` positions after the row's start entry, or onto the
// row's first or last position when that lies outside the row.
void MoveToRow(EditWindow& window, uint16_t target, uint32_t column) {
  const RowPositions positions = FindRowPositions(window, RowAbove(target), target);
  if (!positions.exists) return;
  const uint32_t position = std::clamp(positions.entry + column, positions.first, positions.last);
  window.cursor = static_cast<uint16_t>(position);
}

// The column at which a page move lands: the cursor's distance from its row's start.
uint32_t ColumnFromRowStart(const EditWindow& window) {
  const uint16_t start = window.rowStart[window.cursorLine];
  return window.cursor > start ? uint32_t{window.cursor} - start : 0;
}

}  // namespace

void EditWindow::insertChar(uint8_t character) {
  if (!CanEdit(*this)) return;
  const char stored = static_cast<char>(character);
  if (insertMode != 0) {
    if (!RoomForOneMore(*this, textBufferBytes)) return;
    std::memmove(text + cursor + 1, text + cursor, size_t{textLength} - cursor + 1u);
    text[cursor] = stored;
    ++cursor;
    ++textLength;
  } else if (cursor == textLength) {
    if (!RoomForOneMore(*this, textBufferBytes)) return;
    text[cursor] = stored;
    text[cursor + 1] = '\0';
    ++cursor;
    ++textLength;
  } else {
    text[cursor] = stored;  // over a newline too, which joins two lines
    ++cursor;
  }
}

void EditWindow::backspace() {
  if (!CanEdit(*this) || cursor == 0) return;
  --cursor;
  if (insertMode != 0) {
    RemoveCharacters(*this, cursor, 1);
  } else {
    text[cursor] = ' ';
  }
}

void EditWindow::deleteChar() {
  if (!CanEdit(*this) || cursor >= textLength) return;
  RemoveCharacters(*this, cursor, 1);
}

void EditWindow::cursorLeft() {
  if (CanMove(*this) && cursor > 0) --cursor;
}

void EditWindow::cursorRight() {
  if (!CanMove(*this)) return;
  if (IsNewline(text[cursor])) {
    insertChar(' ');
  } else if (cursor < textLength) {
    ++cursor;
  }
}

void EditWindow::toggleInsert() { insertMode = insertMode == 0 ? 1 : 0; }

void EditWindow::cursorDown() {
  if (!CanMove(*this)) return;
  MoveToRow(*this, static_cast<uint16_t>(cursorLine + 1), cursorCol);
}

void EditWindow::cursorUp() {
  if (!CanMove(*this) || cursorLine == 0) return;
  MoveToRow(*this, static_cast<uint16_t>(cursorLine - 1), cursorCol);
}

void EditWindow::pageDown() {
  if (!CanMove(*this)) return;
  const uint32_t below = uint32_t{cursorLine} + height;
  MoveToRow(*this, below < lastRow ? static_cast<uint16_t>(below) : lastRow, ColumnFromRowStart(*this));
}

void EditWindow::pageUp() {
  if (!CanMove(*this)) return;
  MoveToRow(*this, cursorLine > height ? static_cast<uint16_t>(cursorLine - height) : 0,
            ColumnFromRowStart(*this));
}

void EditWindow::enterKey() {
  if (editable != 0) {
    insertChar('\n');
  } else {
    cursorDown();
  }
}

// Home and End stay on the cursor's row: its start entry may be a character of the row
// above (the newline above an empty row, a dropped blank), and the character before the
// next row's start may be one of the next row (a blank dropped after a newline).
void EditWindow::cursorHome() {
  if (!CanMove(*this)) return;
  cursor = static_cast<uint16_t>(FindRowPositions(*this, RowAbove(cursorLine), cursorLine).first);
}

void EditWindow::cursorEnd() {
  if (!CanMove(*this)) return;
  cursor = static_cast<uint16_t>(FindRowPositions(*this, RowAbove(cursorLine), cursorLine).end);
}

void EditWindow::deleteLine() {
  if (!CanEdit(*this)) return;
  uint16_t start = rowStart[cursorLine];
  const uint32_t nextRow = uint32_t{cursorLine} + 1;
  uint16_t end = rowStart[nextRow < lastRow ? nextRow : lastRow];
  if (cursorLine == lastRow) end = textLength;
  // An empty row starts at the newline that ends the row above: that newline stays, so
  // that the rows above and below stay apart; the row's own characters and newline go.
  if (cursorLine > 0 && IsNewline(text[start])) {
    ++start;
    if (end == start && end < textLength) ++end;
  }
  if (start < end) {
    RemoveCharacters(*this, start, static_cast<uint16_t>(end - start));
    cursor = start;
  } else if (start < textLength) {
    // An empty first row: its newline goes and the row below moves up onto it.
    RemoveCharacters(*this, start, 1);
    cursor = start;
  } else if (start > 0) {
    // An empty last row has no newline of its own; the one that opened it goes.
    RemoveCharacters(*this, static_cast<uint16_t>(start - 1), 1);
    cursor = static_cast<uint16_t>(start - 1);
  }
}

void EditWindow::deleteWord() {
  if (!CanEdit(*this)) return;
  uint16_t end = cursor;
  while (end < textLength && !IsBlank(text[end]) && !IsNewline(text[end])) ++end;
  const uint16_t count = static_cast<uint16_t>(end < textLength ? end - cursor + 1 : end - cursor);
  if (count > 0) RemoveCharacters(*this, cursor, count);
}
