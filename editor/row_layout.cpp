// SPDX-License-Identifier: MIT
// Row layout and word wrap: cuts the text into display rows of at most `width` characters,
// finds the cursor's row and column and scrolls the window so that the cursor stays inside.
#include "editor/row_layout.hpp"

#include <algorithm>
#include <cstring>

#include "editor/window_array.hpp"

namespace {

constexpr uint32_t RowIndexStep = 32;  // the row index grows by this many entries

}  // namespace

// The layout's view of the scan: each row's start into the index, and the row the cursor is on.
struct RowLayout::IndexBuilder {
  RowLayout& rows;
  uint32_t cursor;
  uint32_t cursorRow;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    rows.rowStarts[scan.row()] = static_cast<uint16_t>(scan.entry());
    const uint32_t next = scan.row() + 1;
    if (rows.rowCapacity() <= next && !rows.growIndex(rows.rowCapacity() + RowIndexStep)) return false;
    if (end.nextFirst <= cursor) cursorRow = next;
    return true;
  }
  void shows(uint32_t, uint16_t, char) {}
};

RowLayout::~RowLayout() { releaseIndex(); }

bool RowLayout::createIndex(uint32_t entries) {
  releaseIndex();
  indexFull = false;
  if (!rowStarts.allocate(entries)) return false;
  std::fill_n(rowStarts.data(), entries, NoRow);
  return true;
}

void RowLayout::releaseIndex() { rowStarts.release(); }

void RowLayout::setSize(uint16_t newWidth, uint16_t newHeight) {
  rowWidth = newWidth;
  rowCount = newHeight;
}

// For the 9-row message windows: 4, 4, 2, 2.
void RowLayout::setScrollValuesFromHeight() {
  scrollUp = scrollDown = rowCount > 0 ? (rowCount - 1) / 2 : 0;
  marginAbove = marginBelow = scrollDown / 2;
}

void RowLayout::startAtTop() {
  cursorRowNumber = 0;
  topRow = 0;
  topStart = 0;
}

// Grows the row index; false, with the index as it was and the layout marked failed, when it
// cannot grow.
bool RowLayout::growIndex(uint32_t wantedEntries) {
  if (!rowStarts.resize(wantedEntries)) {
    indexFull = true;
    return false;
  }
  return true;
}

// Row S, at most `height` rows above the cursor's row, from which the scan rebuilds the index.
uint32_t RowLayout::startRow(const WindowText& text) {
  const uint32_t start = cursorRowNumber > rowCount ? cursorRowNumber - rowCount : 0;
  if (rowCapacity() <= start && !growIndex(start + RowIndexStep)) return 0;
  // A cursor placed before that row (setCursor far back) is found by scanning from the top.
  if (rowStarts[start] > text.length() || text.cursor() < rowStarts[start]) return 0;
  return start;
}

uint16_t RowLayout::layout(const WindowText& text) {
  if (!text.exists() || !rowStarts.exists()) return cursorWindowRow();
  if (rowCapacity() == 0 && !growIndex(RowIndexStep)) return cursorWindowRow();  // an index of no entries
  rowStarts[0] = 0;
  const uint32_t start = startRow(text);
  if (indexFull) return cursorWindowRow();
  RowScan scan(text.buffer(), Narrow(rowWidth), start, rowStarts[start]);
  // A newline at the start row's entry ends the row above, and so does a cursor on it.
  IndexBuilder builder{*this, text.cursor(), text.cursor() < scan.first() ? start - 1 : start};
  // Saturates instead of wrapping, so a cursor near the end of a long text still gets its row.
  const uint32_t limit = std::min<uint32_t>(0xFFFF, text.cursor() + uint32_t{rowCount} * rowWidth);
  scan.run(limit, builder);
  if (indexFull || !finishRows(text, scan, builder.cursorRow)) return cursorWindowRow();
  findTopRow();
  return cursorWindowRow();
}

// The last row's start, the two markers after it, and the cursor's row and column.
bool RowLayout::finishRows(const WindowText& text, const RowScan& scan, uint32_t cursorRowFound) {
  const uint32_t row = scan.row();
  rowStarts[row] = static_cast<uint16_t>(scan.entry());
  if (rowCapacity() <= row + 2 && !growIndex(rowCapacity() + RowIndexStep)) return false;
  rowStarts[row + 1] = NoRow;
  rowStarts[row + 2] = NoRow;
  lastBuilt = row;

  const uint32_t cursor = text.cursor();
  const uint32_t start = rowStarts[cursorRowFound];
  cursorColumn = cursor > start ? cursor - start : 0;
  if (cursor > 0 && text.at(cursor - 1) == '\n' && cursorRowFound > 0 && cursorColumn > 0) --cursorColumn;
  cursorRowNumber = cursorRowFound;
  return true;
}

// Scrolls so that the cursor keeps its margins, then gives the cursor's display row.
void RowLayout::findTopRow() {
  // Row starts are increasing up to lastRow, so the first row with a start is found by halving.
  // Only rows 0 and 1 of a text that begins with two newlines share a start; the top row
  // tells them apart.
  auto rowStartingAt = [this](uint32_t offset) -> uint32_t {
    if (topRow <= lastBuilt && rowStarts[topRow] == offset) return topRow;
    const uint16_t* begin = rowStarts.data();
    const uint16_t* end = begin + lastBuilt + 1;
    const uint16_t* found = std::lower_bound(begin, end, offset);
    return found != end && *found == offset ? static_cast<uint32_t>(found - begin) : lastBuilt + 1;
  };
  // a - b, or 0 where it would fall below row 0: the clamp below lifts it onto the window anyway.
  auto rowAtLeastZero = [](uint32_t a, uint32_t b) { return a > b ? a - b : 0; };
  const uint32_t line = cursorRowNumber;
  uint32_t shown = rowStartingAt(topStart);
  const uint32_t j = shown == lastBuilt ? 0 : shown;
  if (line < j + marginAbove) shown = rowAtLeastZero(line + 1, scrollUp);
  // A margin of 0 (windows of up to four rows) still scrolls once the cursor leaves the window.
  if (line + std::max<uint32_t>(marginBelow, 1) > j + rowCount)
    shown = rowAtLeastZero(scrollDown + line, rowCount + 1);
  // Whatever the scroll values (small windows, setBounds), the cursor's row stays in the window.
  shown = std::clamp(shown, rowAtLeastZero(line + 1, rowCount), line);
  topRow = shown;
  topStart = rowStarts[topRow];
  cursorDisplayRow = line - shown;
}

// The positions of `row`, heard from a scan that starts at an earlier row.
namespace {

struct RowFinder {
  uint32_t target = 0;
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

}  // namespace

// The scan starts at the row above: the target's start entry may be a character that still
// belongs to that row (a newline, a dropped blank, a cut word). Starting at a row's start
// gives the same rows as a scan from the top of the text.
RowPositions RowLayout::positionsOf(const WindowText& text, uint16_t row) const {
  const uint32_t from = row == 0 ? 0 : row - 1u;
  RowScan scan(text.buffer(), Narrow(rowWidth), from, rowStarts[from]);
  RowFinder finder{row, {}};
  if (from == row) finder.found = {true, scan.entry(), scan.first(), 0, 0};
  scan.run(text.length(), finder);
  if (scan.row() == row && !finder.ended) {
    // The end of the text belongs to the last row.
    finder.found.entry = scan.entry();
    finder.found.last = finder.found.end = text.length();
  }
  return finder.found;
}

std::string RowLayout::invariantViolation(const WindowText& text) const {
  if (lastBuilt + 2u >= rowCapacity()) return "row index too small for its markers";
  if (rowStarts[0] != 0) return "row 0 does not start at 0";
  for (uint32_t row = 1; row <= lastBuilt; ++row) {
    // Only a text that begins with a newline has two rows starting at 0.
    const bool emptyFirstRow = row == 1 && rowStarts[1] == 0 && text.at(0) == '\n';
    if (rowStarts[row] <= rowStarts[row - 1] && !emptyFirstRow) return "row starts not increasing";
    if (rowStarts[row] > text.length()) return "row start beyond the text";
  }
  if (rowStarts[lastBuilt + 1] != NoRow || rowStarts[lastBuilt + 2] != NoRow) return "row markers missing";
  if (cursorRowNumber > lastBuilt) return "cursor row beyond the last row";
  if (cursorDisplayRow >= rowCount) return "cursor's display row outside the window";
  return "";
}
