// Row layout and word wrap: cuts the text into display rows of at most `width` characters,
// finds the cursor's row and column and scrolls the window so that the cursor stays inside.
#include <algorithm>
#include <cstring>

#include "editor/edit_window.hpp"
#include "editor/window_memory.hpp"
#include "term/host.hpp"

namespace {

constexpr uint16_t RowIndexStep = 32;  // the row index grows by this many entries
constexpr const char* IndexGrowthFailure = "out of memory allocating index array\n";
constexpr const char* MarkerGrowthFailure = "ERROR: Out of memory\n";

// Rule of the dropped blank: a blank that opens a row goes unless a blank stands before it.
bool FollowsNonBlank(const char* text, uint16_t offset) { return offset > 0 && text[offset - 1] != ' '; }

// What a row image holds for a character of the text: the screen acts on a carriage return,
// a line feed or a form feed (moving the cursor, clearing the screen), so a text that holds
// one (a message file written elsewhere, a replacement) shows a blank there instead.
char ShownCharacter(char character) {
  return character == '\r' || character == '\n' || character == '\f' ? ' ' : character;
}

}  // namespace

// What one layout scan keeps besides the window's fields.
struct EditWindow::LayoutScan {
  uint16_t row = 0;
  uint16_t column = 0;
  uint16_t lastBlank = 0;  // column of the last blank in the current row; 0 means none
  bool cursorFound = false;
  uint16_t cursorRowNumber = 0;

  void noteCursor(uint16_t atRow) {
    cursorFound = true;
    cursorRowNumber = atRow;
  }
};

// What one rendering scan keeps: the display row and column being filled.
struct EditWindow::RenderScan {
  uint16_t row = 0;
  uint16_t column = 0;
  uint16_t lastBlank = 0;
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
  LayoutScan scan;
  if (rowCapacity == 0) growRowIndex(RowIndexStep, IndexGrowthFailure);  // an index of no entries
  rowStart[0] = 0;
  scan.row = layoutStartRow();
  uint16_t i = rowStart[scan.row];
  if (scan.row > 0 && text[i] == '\n') {
    // This newline ends row S - 1; the scan starts after it.
    if (cursor == i) scan.noteCursor(static_cast<uint16_t>(scan.row - 1));
    ++i;
  }
  // Saturates instead of wrapping, so a cursor near the end of a long text still gets its row.
  uint32_t limit = std::min<uint32_t>(0xFFFF, uint32_t{cursor} + uint32_t{height} * width);
  for (; text[i] != '\0' && i < limit; ++i) {
    if (text[i] == '\n' || scan.column >= width) {
      scanBreak(scan, i);
    } else {
      scanCharacter(scan, i);
    }
  }
  finishRows(scan);
  findTopRow();
  return cursorRow;
}

// A newline, or a character that arrives in a full row: the row ends and the next begins.
void EditWindow::scanBreak(LayoutScan& scan, uint16_t offset) {
  char character = text[offset];
  uint16_t fullColumns = scan.column;
  scan.column = 0;
  if (cursor == offset) scan.noteCursor(scan.row);
  if (character != ' ' && character != '\n' && scan.lastBlank != 0) {
    // Word wrap: the characters after the last blank move down, and a cursor on them too.
    scan.column = static_cast<uint16_t>(width - scan.lastBlank - 1);
    uint32_t blankOffset = uint32_t{offset} - fullColumns + scan.lastBlank;
    if (blankOffset < cursor && cursor <= offset && scan.cursorFound) ++scan.cursorRowNumber;
  }
  ++scan.row;
  if (rowCapacity <= scan.row) growRowIndex(uint32_t{rowCapacity} + RowIndexStep, IndexGrowthFailure);
  if (character == '\n' || (character == ' ' && scan.column == 0 && FollowsNonBlank(text, offset))) {
    // A row opened by a newline or by a dropped blank starts there until a character of its
    // own arrives, so that every row up to lastRow has a start.
    rowStart[scan.row] = offset;
  } else {
    rowStart[scan.row] = static_cast<uint16_t>(offset - scan.column);
    ++scan.column;
  }
  scan.lastBlank = 0;
}

// A character that fits into the current row.
void EditWindow::scanCharacter(LayoutScan& scan, uint16_t offset) {
  char character = text[offset];
  if (character == ' ') scan.lastBlank = scan.column;
  if (cursor == offset) scan.noteCursor(scan.row);
  bool dropped = character == ' ' && scan.column == 0 && scan.row != 0 && FollowsNonBlank(text, offset);
  if (dropped) return;
  rowStart[scan.row] = static_cast<uint16_t>(offset - scan.column);
  ++scan.column;
}

// The two markers after the last row built, and the cursor's row and column.
void EditWindow::finishRows(const LayoutScan& scan) {
  if (rowCapacity <= uint32_t{scan.row} + 2)
    growRowIndex(uint32_t{rowCapacity} + RowIndexStep, MarkerGrowthFailure);
  rowStart[scan.row + 1] = NoRow;
  rowStart[scan.row + 2] = NoRow;
  lastRow = scan.row;

  // The cursor at the end of the text, or beyond the scan, is on the last row built.
  uint16_t line = scan.cursorFound ? scan.cursorRowNumber : lastRow;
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
  RenderScan scan;
  for (uint16_t i = topOffset; scan.row < height && text[i] != '\0'; ++i) {
    if (text[i] == '\n' || scan.column >= width) {
      if (!renderBreak(scan, i)) return;
    } else {
      renderCharacter(scan, i);
    }
  }
}

// The image of a row ends; false when it was the window's last row.
bool EditWindow::renderBreak(RenderScan& scan, uint16_t offset) {
  char character = text[offset];
  scan.column = 0;
  if (character != ' ' && character != '\n' && scan.lastBlank != 0) {
    // Word wrap: the word after the last blank moves to the next image, if there is one.
    uint16_t moved = static_cast<uint16_t>(width - scan.lastBlank - 1);
    char* full = rowImage[scan.row] + scan.lastBlank + 1;
    if (scan.row + 1 < height) {
      std::memcpy(rowImage[scan.row + 1], full, moved);
      scan.column = moved;
    }
    std::memset(full, ' ', moved);
  }
  // A newline at topOffset ends a row above the window; one at offset 0 ends an empty first row.
  if (!(offset == topOffset && character == '\n')) ++scan.row;
  if (offset == 0 && character == '\n' && topRow == 0) ++scan.row;
  if (scan.row >= height) return false;
  bool dropped = character == ' ' && scan.column == 0 && FollowsNonBlank(text, offset);
  if (!dropped && character != '\n') rowImage[scan.row][scan.column++] = ShownCharacter(character);
  scan.lastBlank = 0;
  return true;
}

void EditWindow::renderCharacter(RenderScan& scan, uint16_t offset) {
  char character = text[offset];
  if (character == ' ') scan.lastBlank = scan.column;
  bool dropped = character == ' ' && scan.column == 0 && scan.row != 0 && FollowsNonBlank(text, offset);
  if (!dropped) rowImage[scan.row][scan.column++] = ShownCharacter(character);
}
