// Row layout and word wrap: cuts the text into display rows of at most `width` characters,
// finds the cursor's row and column and scrolls the window so that the cursor stays inside.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editor/edit_window.hpp"
#include "editor/window_memory.hpp"
#include "term/host.hpp"

namespace {

constexpr uint16_t RowIndexStep = 32;  // the row index grows by this many entries
constexpr const char* IndexGrowthFailure = "out of memory allocating index array\n";
constexpr const char* MarkerGrowthFailure = "ERROR: Out of memory\n";

// What a row image holds for a character of the text: the screen acts on a carriage return,
// a line feed or a form feed (moving the cursor, clearing the screen), so a text that holds
// one (a message file written elsewhere, a replacement) shows a blank there instead.
char ShownCharacter(char character) {
  return character == '\r' || character == '\n' || character == '\f' ? ' ' : character;
}

}  // namespace

// The layout's view of the scan: each row's start into the index, and the row the cursor is on.
struct EditWindow::LayoutScan {
  EditWindow& window;
  uint32_t cursorRowNumber;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    window.rowStart[scan.row()] = static_cast<uint16_t>(scan.entry());
    const uint32_t next = scan.row() + 1;
    if (window.rowCapacity <= next)
      window.growRowIndex(uint32_t{window.rowCapacity} + RowIndexStep, IndexGrowthFailure);
    if (end.nextFirst <= window.cursor) cursorRowNumber = next;
    return true;
  }
  void shows(uint32_t, uint16_t, char) {}
};

// The rendering's view of the scan: the characters of the rows from the top row on, each into
// its row image, and a moved word from one image to the next.
struct EditWindow::RenderScan {
  EditWindow& window;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    const uint32_t shown = scan.row() - window.topRow;
    if (end.kind == RowEnd::Wrap) {
      char* moved = window.rowImage[shown] + window.width - end.moved;
      if (shown + 1 < window.height) std::memcpy(window.rowImage[shown + 1], moved, end.moved);
      std::memset(moved, ' ', end.moved);
    }
    return shown + 1 < window.height;
  }
  void shows(uint32_t row, uint16_t column, char character) {
    window.rowImage[row - window.topRow][column] = ShownCharacter(character);
  }
};

// Grows the row index or ends the door: without an index no row can be shown or edited.
// rowCapacity is 16 bits wide; the block itself holds every entry asked for, so the rows
// of the longest texts and their two markers always fit.
void EditWindow::growRowIndex(uint32_t wantedEntries, const char* outOfMemoryText) {
  void* grown = WindowReallocate(rowStart, size_t{wantedEntries} * sizeof(uint16_t));
  if (grown == nullptr) {
    HostPrintf("%s", outOfMemoryText);
    HostExit();
  }
  rowStart = static_cast<uint16_t*>(grown);
  rowCapacity = static_cast<uint16_t>(std::min<uint32_t>(wantedEntries, 0xFFFF));
}

// The first row the scan rebuilds the index from: at most `height` rows above the cursor's row.
uint16_t EditWindow::layoutStartRow() {
  int32_t start = std::max<int32_t>(0, int32_t{cursorLine} - int32_t{height});
  if (rowCapacity <= start) growRowIndex(static_cast<uint32_t>(start) + RowIndexStep, IndexGrowthFailure);
  // A cursor placed before that row (setCursor far back) is found by scanning from the top.
  if (rowStart[start] > textLength || cursor < rowStart[start]) return 0;
  return static_cast<uint16_t>(start);
}

uint16_t EditWindow::layout() {
  if (text == nullptr || rowStart == nullptr) return cursorRow;
  if (rowCapacity == 0) growRowIndex(RowIndexStep, IndexGrowthFailure);  // an index of no entries
  rowStart[0] = 0;
  const uint16_t startRow = layoutStartRow();
  RowScan scan(text, width, startRow, rowStart[startRow]);
  // A newline at the start row's entry ends the row above, and so does a cursor on it.
  LayoutScan rows{*this, cursor < scan.first() ? startRow - 1u : startRow};
  // Saturates instead of wrapping, so a cursor near the end of a long text still gets its row.
  const uint32_t limit = std::min<uint32_t>(0xFFFF, uint32_t{cursor} + uint32_t{height} * width);
  scan.run(limit, rows);
  finishRows(scan, rows.cursorRowNumber);
  findTopRow();
  return cursorRow;
}

// The last row's start, the two markers after it, and the cursor's row and column.
void EditWindow::finishRows(const RowScan& scan, uint32_t cursorRowNumber) {
  const auto row = static_cast<uint16_t>(scan.row());
  rowStart[row] = static_cast<uint16_t>(scan.entry());
  if (rowCapacity <= uint32_t{row} + 2)
    growRowIndex(uint32_t{rowCapacity} + RowIndexStep, MarkerGrowthFailure);
  rowStart[row + 1] = NoRow;
  rowStart[row + 2] = NoRow;
  lastRow = row;

  const auto line = static_cast<uint16_t>(cursorRowNumber);
  int32_t column = int32_t{cursor} - rowStart[line];
  if (cursor > 0 && text[cursor - 1] == '\n' && line > 0) column = std::max<int32_t>(0, column - 1);
  cursorCol = static_cast<uint16_t>(column);
  cursorLine = line;
}

// Scrolls so that the cursor keeps its margins, then gives the cursor's display row.
void EditWindow::findTopRow() {
  // Row starts are increasing up to lastRow, so the first row with a start is found by halving.
  // Only rows 0 and 1 of a text that begins with two newlines share a start; the top row
  // tells them apart.
  auto rowStartingAt = [this](uint16_t offset) -> int32_t {
    if (topRow <= lastRow && rowStart[topRow] == offset) return topRow;
    const uint16_t* begin = rowStart;
    const uint16_t* end = begin + uint32_t{lastRow} + 1;
    const uint16_t* found = std::lower_bound(begin, end, offset);
    return found != end && *found == offset ? static_cast<int32_t>(found - begin) : int32_t{lastRow} + 1;
  };
  const int32_t line = cursorLine;
  int32_t shown = rowStartingAt(topOffset);
  int32_t j = shown == lastRow ? 0 : shown;
  if (line < j + topMargin) shown = line - scrollUpRow + 1;
  // A margin of 0 (windows of up to four rows) still scrolls once the cursor leaves the window.
  if (line + std::max<int32_t>(bottomMargin, 1) > j + height)
    shown = int32_t{scrollDownRow} + line - height - 1;
  // Whatever the scroll values (small windows, setBounds), the cursor's row stays in the window.
  shown = std::clamp<int32_t>(shown, std::max<int32_t>(0, line - height + 1), line);
  topRow = static_cast<uint16_t>(shown);
  topOffset = rowStart[topRow];
  cursorRow = static_cast<uint16_t>(line - shown);
}

void EditWindow::renderRows() {
  if (!hasDrawableRows()) return;
  blankRowImages();
  layout();
  if (text == nullptr || topOffset > textLength) return;
  RowScan scan(text, width, topRow, topOffset);
  RenderScan images{*this};
  scan.run(UINT32_MAX, images);
}
