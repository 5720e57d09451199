// SPDX-License-Identifier: MIT
// The rows of a window's text: the row index built by the one row scan, the cursor's row and
// column, the row shown at the window's top and the scrolling that keeps the cursor inside.
#pragma once

#include <cstdint>
#include <string>

#include "editor/row_scan.hpp"
#include "editor/text_units.hpp"
#include "editor/window_array.hpp"
#include "editor/window_text.hpp"

// The positions that belong to one row as the layout assigns the cursor to rows, the row's
// start entry (the offset its columns count from) and where End lands on it: on the newline
// that ends the row, at the end of the text, or on the last character the row shows.
struct RowPositions {
  bool exists = false;
  TextOffset entry;
  TextOffset first;
  TextOffset last;
  TextOffset end;
};

class RowLayout {
 public:
  // Row index entry of a row that does not exist. Real row starts never exceed 65,534.
  static constexpr TextOffset NoRow{UINT16_MAX};

  RowLayout() = default;
  ~RowLayout();
  RowLayout(const RowLayout&) = delete;
  RowLayout& operator=(const RowLayout&) = delete;

  // An index of `entries` rows, all NoRow; false (and no index) when the allocation fails.
  bool createIndex(uint32_t entries);
  void releaseIndex();
  bool hasIndex() const { return rowStarts.exists(); }

  // The text area's size; a new window also takes its scroll values from the height.
  void setSize(Column newWidth, WindowRow newHeight);
  void setScrollValuesFromHeight();
  // Row numbers and the top row start again at the text's top (a new text, a new width).
  void startAtTop();

  // Rebuilds the index from at most `height` rows above the cursor's row to one window of
  // characters past the cursor, finds the cursor's row and column, scrolls; gives the
  // cursor's display row. When the index cannot grow, the layout stops there and outOfMemory()
  // says so from then on: without an index no row can be shown or edited.
  WindowRow layout(const WindowText& text);
  bool outOfMemory() const { return indexFull; }
  // The positions of `row`, from a scan that starts at the row above it.
  RowPositions positionsOf(const WindowText& text, TextRow row) const;
  // Scans the rows from the top row on for a visitor of RowScan (the rendering).
  template <class Visitor>
  void scanShownRows(const WindowText& text, Visitor& visitor) const {
    RowScan scan(text.buffer(), rowWidth, topRow, topStart);
    scan.run(RowScan::WholeText, visitor);
  }

  // The index entry of `row`; NoRow for the markers after the last row. The markers lie
  // past the last text row that can be, so the index counts them in size_t.
  TextOffset rowStart(TextRow row) const { return entry(row.value()); }
  TextOffset entry(size_t index) const { return TextOffset(rowStarts[index]); }
  uint32_t rowCapacity() const { return static_cast<uint32_t>(rowStarts.size()); }
  TextRow lastRow() const { return lastBuilt; }
  // Rows are counted two ways: a text row from the text's first row (0), a window row from
  // the window's top display row (0). The cursor's column counts from its row's start.
  TextRow cursorTextRow() const { return cursorRow; }
  Column cursorCol() const { return cursorColumn; }
  WindowRow cursorWindowRow() const { return cursorShownAt; }
  TextRow topTextRow() const { return topRow; }        // the text row on the window's top row
  TextOffset topRowStart() const { return topStart; }  // and its offset in the text
  Column width() const { return rowWidth; }
  WindowRow height() const { return rowCount; }
  WindowRow scrollUpRow() const { return scrollUp; }
  WindowRow scrollDownRow() const { return scrollDown; }
  WindowRow topMargin() const { return marginAbove; }
  WindowRow bottomMargin() const { return marginBelow; }

  // "" or what is broken: increasing row starts up to lastRow, the markers, the cursor's row.
  std::string invariantViolation(const WindowText& text) const;

 private:
  struct IndexBuilder;
  // The index keeps its entries in 16 bits, the range every offset was checked for.
  void setEntry(size_t index, TextOffset start) { rowStarts[index] = start.narrow(); }
  bool growIndex(size_t wantedEntries);
  TextRow startRow(const WindowText& text);
  bool finishRows(const WindowText& text, const RowScan& scan, TextRow cursorRowFound);
  void findTopRow();

  WindowArray<uint16_t> rowStarts;
  TextRow lastBuilt;
  TextRow cursorRow;
  Column cursorColumn;
  WindowRow cursorShownAt;
  TextRow topRow;       // the row shown on the window's top display row
  TextOffset topStart;  // its start
  Column rowWidth;
  WindowRow rowCount;
  WindowRow scrollUp;    // after scrolling up, the cursor shows on display row scrollUp - 1
  WindowRow scrollDown;  // decides the display row after scrolling down
  WindowRow marginAbove;
  WindowRow marginBelow;
  bool indexFull = false;  // the index could not grow
};
