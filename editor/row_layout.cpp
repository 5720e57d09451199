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
  TextOffset cursor;
  TextRow cursorRow;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    rows.setEntry(scan.row().value(), scan.entry());
    const TextRow next = scan.row() + OneRow;
    if (rows.rowCapacity() <= next.value() && !rows.growIndex(size_t{rows.rowCapacity()} + RowIndexStep))
      return false;
    if (end.nextFirst <= cursor) cursorRow = next;
    return true;
  }
  void shows(TextRow, Column, char) {}
};

RowLayout::~RowLayout() { releaseIndex(); }

bool RowLayout::createIndex(uint32_t entries) {
  releaseIndex();
  indexFull = false;
  if (!rowStarts.allocate(entries)) return false;
  std::fill_n(rowStarts.data(), entries, NoRow.narrow());
  return true;
}

void RowLayout::releaseIndex() { rowStarts.release(); }

void RowLayout::setSize(Column newWidth, WindowRow newHeight) {
  rowWidth = newWidth;
  rowCount = newHeight;
}

// For the 9-row message windows: 4, 4, 2, 2.
void RowLayout::setScrollValuesFromHeight() {
  scrollUp = scrollDown = WindowRow(rowCount > WindowRow{} ? (rowCount.value() - 1) / 2 : 0);
  marginAbove = marginBelow = WindowRow(scrollDown.value() / 2);
}

void RowLayout::startAtTop() {
  cursorRow = TextRow{};
  topRow = TextRow{};
  topStart = TextOffset{};
}

// Grows the row index; false, with the index as it was and the layout marked failed, when it
// cannot grow.
bool RowLayout::growIndex(size_t wantedEntries) {
  if (!rowStarts.resize(wantedEntries)) {
    indexFull = true;
    return false;
  }
  return true;
}

// Row S, at most `height` rows above the cursor's row, from which the scan rebuilds the index.
TextRow RowLayout::startRow(const WindowText& text) {
  const TextRow start = RowAbove(cursorRow, rowCount);
  if (rowCapacity() <= start.value() && !growIndex(size_t{start.value()} + RowIndexStep)) return TextRow{};
  // A cursor placed before that row (setCursor far back) is found by scanning from the top.
  if (rowStart(start) > text.length() || text.cursor() < rowStart(start)) return TextRow{};
  return start;
}

WindowRow RowLayout::layout(const WindowText& text) {
  if (!text.exists() || !rowStarts.exists()) return cursorWindowRow();
  if (rowCapacity() == 0 && !growIndex(RowIndexStep)) return cursorWindowRow();  // an index of no entries
  setEntry(0, TextOffset{});
  const TextRow start = startRow(text);
  if (indexFull) return cursorWindowRow();
  RowScan scan(text.buffer(), rowWidth, start, rowStart(start));
  // A newline at the start row's entry ends the row above, and so does a cursor on it.
  IndexBuilder builder{*this, text.cursor(), text.cursor() < scan.first() ? start - OneRow : start};
  // One window of characters past the cursor, short of the end of every text: the sum would
  // leave 16 bits near the end of a long text, and the cursor must still get its row there.
  const uint32_t window = text.cursor().value() + rowCount.value() * rowWidth.value();
  scan.run(TextOffset(std::min(window, RowScan::WholeText.value())), builder);
  if (indexFull || !finishRows(text, scan, builder.cursorRow)) return cursorWindowRow();
  findTopRow();
  return cursorWindowRow();
}

// The last row's start, the two markers after it, and the cursor's row and column.
bool RowLayout::finishRows(const WindowText& text, const RowScan& scan, TextRow cursorRowFound) {
  const size_t row = scan.row().value();
  setEntry(row, scan.entry());
  if (rowCapacity() <= row + 2 && !growIndex(size_t{rowCapacity()} + RowIndexStep)) return false;
  setEntry(row + 1, NoRow);
  setEntry(row + 2, NoRow);
  lastBuilt = scan.row();

  const TextOffset cursor = text.cursor();
  const TextOffset start = rowStart(cursorRowFound);
  cursorColumn = cursor > start ? cursor - start : Column{};
  if (cursor > TextOffset{} && text.at(cursor - OneColumn) == '\n' && cursorRowFound > TextRow{} &&
      cursorColumn > Column{})
    --cursorColumn;
  cursorRow = cursorRowFound;
  return true;
}

// Scrolls so that the cursor keeps its margins, then gives the cursor's display row.
void RowLayout::findTopRow() {
  // Row starts are increasing up to lastRow, so the first row with a start is found by halving.
  // Only rows 0 and 1 of a text that begins with two newlines share a start; the top row
  // tells them apart. A start that no row has gives the row after the last.
  auto rowStartingAt = [this](TextOffset offset) -> TextRow {
    if (topRow <= lastBuilt && rowStart(topRow) == offset) return topRow;
    const uint16_t* begin = rowStarts.data();
    const uint16_t* end = begin + lastBuilt.value() + 1;
    const uint16_t* found = std::lower_bound(begin, end, offset.narrow());
    return found != end && *found == offset.narrow() ? TextRow(found - begin) : lastBuilt + OneRow;
  };
  // The scroll rules in distances from the top row, which stay within the text's rows.
  const TextRow line = cursorRow;
  TextRow shown = rowStartingAt(topStart);
  const TextRow j = shown == lastBuilt ? TextRow{} : shown;
  // Above the top margin: the cursor onto display row scrollUp - 1, or the text's top (the
  // clamp below lifts it onto the window anyway).
  if (line < j || line - j < marginAbove) shown = RowAbove(line + OneRow, scrollUp);
  // Into the bottom margin; a margin of 0 (windows of up to four rows) still scrolls once the
  // cursor leaves the window. Scroll values kept from a taller window (setBounds) put the
  // cursor's row on top.
  if (line >= j && (line - j >= rowCount || line - j + std::max(marginBelow, OneRow) > rowCount))
    shown = scrollDown > rowCount ? line : RowAbove(line, rowCount + OneRow - scrollDown);
  // Whatever the scroll values (small windows, setBounds), the cursor's row stays in the window.
  shown = std::clamp(shown, RowAbove(line + OneRow, rowCount), line);
  topRow = shown;
  topStart = rowStart(topRow);
  cursorShownAt = line - shown;
}

// The positions of `row`, heard from a scan that starts at an earlier row.
namespace {

struct RowFinder {
  TextRow target;
  RowPositions found;
  bool ended = false;  // the target row ended before the text did

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    if (scan.row() + OneRow == target) {
      found.exists = true;
      found.first = end.nextFirst;
    }
    if (scan.row() != target) return true;
    found.entry = scan.entry();
    found.last = end.nextFirst - OneColumn;
    // A full row that is cut shows its characters up to the one before the break.
    found.end = end.kind == RowEnd::Cut ? std::max(found.first, end.offset - OneColumn) : found.last;
    ended = true;
    return false;
  }
  void shows(TextRow, Column, char) {}
};

}  // namespace

// The scan starts at the row above: the target's start entry may be a character that still
// belongs to that row (a newline, a dropped blank, a cut word). Starting at a row's start
// gives the same rows as a scan from the top of the text.
RowPositions RowLayout::positionsOf(const WindowText& text, TextRow row) const {
  const TextRow from = row == TextRow{} ? row : row - OneRow;
  RowScan scan(text.buffer(), rowWidth, from, rowStart(from));
  RowFinder finder{row, {}};
  if (from == row) finder.found = {true, scan.entry(), scan.first(), TextOffset{}, TextOffset{}};
  scan.run(text.length(), finder);
  if (scan.row() == row && !finder.ended) {
    // The end of the text belongs to the last row.
    finder.found.entry = scan.entry();
    finder.found.last = finder.found.end = text.length();
  }
  return finder.found;
}

std::string RowLayout::invariantViolation(const WindowText& text) const {
  const size_t last = lastBuilt.value();
  if (last + 2 >= rowCapacity()) return "row index too small for its markers";
  if (entry(0) != TextOffset{}) return "row 0 does not start at 0";
  for (size_t row = 1; row <= last; ++row) {
    // Only a text that begins with a newline has two rows starting at 0.
    const bool emptyFirstRow = row == 1 && entry(1) == TextOffset{} && text.at(TextOffset{}) == '\n';
    if (entry(row) <= entry(row - 1) && !emptyFirstRow) return "row starts not increasing";
    if (entry(row) > text.length()) return "row start beyond the text";
  }
  if (entry(last + 1) != NoRow || entry(last + 2) != NoRow) return "row markers missing";
  if (cursorRow > lastBuilt) return "cursor row beyond the last row";
  if (cursorShownAt >= rowCount) return "cursor's display row outside the window";
  return "";
}
