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

// Rule 4: a blank that opens a row is dropped unless a blank stands before it in the text.
bool FollowsNonBlank(const char* text, uint16_t offset) {
  return offset > 0 && text[offset - 1] != ' ';
}

// What one layout scan keeps besides the window's fields.
struct LayoutScan {
  uint16_t row = 0;
  uint16_t column = 0;
  uint16_t lastBlank = 0;  // column of the last blank in the current row; 0 means none
  bool cursorFound = false;
  uint16_t cursorRowNumber = 0;
};

}  // namespace

// Grows the row index or ends the door: without an index no row can be shown or edited.
void EditWindow::growRowIndex(uint16_t newCapacity, const char* outOfMemoryText) {
  void* grown = WindowReallocate(rowStart, size_t{newCapacity} * sizeof(uint16_t));
  if (grown == nullptr) {
    HostPrintf("%s", outOfMemoryText);
    HostExit();
  }
  rowStart = static_cast<uint16_t*>(grown);
  rowCapacity = newCapacity;
}

// Row S, at most `height` rows above the cursor's row, from which the scan rebuilds the index.
uint16_t EditWindow::layoutStartRow() {
  int32_t start = std::max<int32_t>(0, int32_t{cursorLine} - int32_t{height});
  if (rowCapacity <= start) growRowIndex(static_cast<uint16_t>(start + RowIndexStep), IndexGrowthFailure);
  // A cursor placed before that row (setCursor far back) is found by scanning from the top.
  if (rowStart[start] > textLength || cursor < rowStart[start]) return 0;
  return static_cast<uint16_t>(start);
}

uint16_t EditWindow::layout() {
  if (text == nullptr || rowStart == nullptr) return cursorRow;
  LayoutScan scan;
  rowStart[0] = 0;
  scan.row = layoutStartRow();
  uint16_t i = rowStart[scan.row];
  if (scan.row > 0 && text[i] == '\n') {
    // This newline ends row S - 1; the scan starts after it.
    if (cursor == i) {
      scan.cursorFound = true;
      scan.cursorRowNumber = static_cast<uint16_t>(scan.row - 1);
    }
    ++i;
  }
  // Saturates instead of wrapping, so a cursor near the end of a long text still gets its row.
  uint32_t limit = std::min<uint32_t>(0xFFFF, uint32_t{cursor} + uint32_t{height} * width);

  while (text[i] != '\0' && i < limit) {
    char character = text[i];
    if (character == '\n' || scan.column >= width) {
      uint16_t fullColumns = scan.column;
      scan.column = 0;
      if (cursor == i) {
        scan.cursorFound = true;
        scan.cursorRowNumber = scan.row;
      }
      if (character != ' ' && character != '\n' && scan.lastBlank != 0) {
        // Word wrap: the characters after the last blank move down with this one.
        scan.column = static_cast<uint16_t>(width - scan.lastBlank - 1);
        uint32_t blankOffset = uint32_t{i} - fullColumns + scan.lastBlank;
        if (blankOffset < cursor && cursor <= i && scan.cursorFound) ++scan.cursorRowNumber;
      }
      ++scan.row;
      if (rowCapacity <= scan.row) {
        growRowIndex(static_cast<uint16_t>(rowCapacity + RowIndexStep), IndexGrowthFailure);
      }
      if (character == ' ' && scan.column == 0 && FollowsNonBlank(text, i)) {
        // Dropped blank: the row it opens starts here until a character of its own arrives.
        rowStart[scan.row] = i;
      } else if (character == '\n') {
        rowStart[scan.row] = i;
      } else {
        rowStart[scan.row] = static_cast<uint16_t>(i - scan.column);
        ++scan.column;
      }
      scan.lastBlank = 0;
    } else {
      if (character == ' ') scan.lastBlank = scan.column;
      if (cursor == i) {
        scan.cursorFound = true;
        scan.cursorRowNumber = scan.row;
      }
      bool dropped = character == ' ' && scan.column == 0 && scan.row != 0 && FollowsNonBlank(text, i);
      if (!dropped) {
        rowStart[scan.row] = static_cast<uint16_t>(i - scan.column);
        ++scan.column;
      }
    }
    ++i;
  }

  if (rowCapacity <= uint32_t{scan.row} + 2) {
    growRowIndex(static_cast<uint16_t>(rowCapacity + RowIndexStep), MarkerGrowthFailure);
  }
  rowStart[scan.row + 1] = NoRow;
  rowStart[scan.row + 2] = NoRow;
  lastRow = scan.row;

  uint16_t line = scan.cursorFound ? scan.cursorRowNumber : lastRow;
  int32_t column = int32_t{cursor} - rowStart[line];
  if (cursor > 0 && text[cursor - 1] == '\n' && line > 0) column = std::max<int32_t>(0, column - 1);
  cursorCol = static_cast<uint16_t>(column);
  cursorLine = line;

  findTopRow();
  return cursorRow;
}

// Scrolls so that the cursor keeps its margins, then gives the cursor's display row.
void EditWindow::findTopRow() {
  // Row starts are increasing up to lastRow, so the first row with a start is found by halving.
  auto firstRowStartingAt = [this](uint16_t offset) -> int32_t {
    const uint16_t* begin = rowStart;
    const uint16_t* end = begin + uint32_t{lastRow} + 1;
    const uint16_t* found = std::lower_bound(begin, end, offset);
    return found != end && *found == offset ? static_cast<int32_t>(found - begin) : int32_t{lastRow} + 1;
  };
  // The top row never lies below the cursor's row: scroll values that do not suit the
  // height (a window of one or two rows, or one made smaller by setBounds) would otherwise
  // hide the cursor or point past the last row.
  auto topRowStart = [this](int32_t row) { return rowStart[std::clamp<int32_t>(row, 0, cursorLine)]; };

  int32_t j = firstRowStartingAt(topOffset);
  if (j == lastRow) j = 0;
  if (int32_t{cursorLine} < j + topMargin) topOffset = topRowStart(int32_t{cursorLine} - scrollUpRow + 1);
  if (int32_t{cursorLine} + bottomMargin > j + height) {
    topOffset = topRowStart(int32_t{scrollDownRow} + cursorLine - height - 1);
  }
  j = firstRowStartingAt(topOffset);
  cursorRow = static_cast<uint16_t>(cursorLine - j);
}

void EditWindow::renderRows() {
  if (!hasDrawableRows()) return;
  for (uint16_t row = 0; row < height; ++row) {
    std::memset(rowImage[row], ' ', width);
    rowImage[row][width] = '\0';
  }
  layout();
  if (text == nullptr || topOffset > textLength) return;

  uint16_t r = 0;
  uint16_t column = 0;
  uint16_t lastBlank = 0;
  uint16_t i = topOffset;
  while (r < height && text[i] != '\0') {
    char character = text[i];
    if (character == '\n' || column >= width) {
      column = 0;
      if (character != ' ' && character != '\n' && lastBlank != 0) {
        uint16_t moved = static_cast<uint16_t>(width - lastBlank - 1);
        if (r + 1 < height) {
          std::memcpy(rowImage[r + 1], rowImage[r] + lastBlank + 1, moved);
          column = moved;
        }
        std::memset(rowImage[r] + lastBlank + 1, ' ', moved);
      }
      // A newline at topOffset ends a row above the window; a newline at offset 0 ends an
      // empty first row.
      if (!(i == topOffset && character == '\n')) ++r;
      if (i == 0 && character == '\n') ++r;
      if (r >= height) break;
      bool dropped = character == ' ' && column == 0 && FollowsNonBlank(text, i);
      if (!dropped && character != '\n') rowImage[r][column++] = character;
      lastBlank = 0;
    } else {
      if (character == ' ') lastBlank = column;
      bool dropped = character == ' ' && column == 0 && r != 0 && FollowsNonBlank(text, i);
      if (!dropped) rowImage[r][column++] = character;
    }
    ++i;
  }
}
