// SPDX-License-Identifier: MIT
// The rows of a window's text: the row index built by the one row scan, the cursor's row and
// column, the row shown at the window's top and the scrolling that keeps the cursor inside.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

#include "editor/row_scan.hpp"
#include "editor/window_array.hpp"
#include "editor/window_text.hpp"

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

class RowLayout {
 public:
  // Row index entry of a row that does not exist. Real row starts never exceed 65,534.
  static constexpr uint16_t NoRow = 0xFFFF;

  RowLayout() = default;
  ~RowLayout();
  RowLayout(const RowLayout&) = delete;
  RowLayout& operator=(const RowLayout&) = delete;

  // An index of `entries` rows, all NoRow; false (and no index) when the allocation fails.
  bool createIndex(uint32_t entries);
  void releaseIndex();
  bool hasIndex() const { return rowStarts.exists(); }

  // The text area's size; a new window also takes its scroll values from the height.
  void setSize(uint16_t newWidth, uint16_t newHeight);
  void setScrollValuesFromHeight();
  // Row numbers and the top row start again at the text's top (a new text, a new width).
  void startAtTop();

  // Rebuilds the index from at most `height` rows above the cursor's row to one window of
  // characters past the cursor, finds the cursor's row and column, scrolls; gives the
  // cursor's display row. When the index cannot grow, the layout stops there and outOfMemory()
  // says so from then on: without an index no row can be shown or edited.
  uint16_t layout(const WindowText& text);
  bool outOfMemory() const { return indexFull; }
  // The positions of `row`, from a scan that starts at the row above it.
  RowPositions positionsOf(const WindowText& text, uint16_t row) const;
  // Scans the rows from the top row on for a visitor of RowScan (the rendering).
  template <class Visitor>
  void scanShownRows(const WindowText& text, Visitor& visitor) const {
    RowScan scan(text.buffer(), Narrow(rowWidth), topRow, topStart);
    scan.run(UINT32_MAX, visitor);
  }

  uint16_t rowStart(uint32_t row) const { return rowStarts[row]; }
  uint32_t rowCapacity() const { return static_cast<uint32_t>(rowStarts.size()); }
  uint16_t lastRow() const { return Narrow(lastBuilt); }
  // Rows are counted two ways: a text row from the text's first row (0), a window row from
  // the window's top display row (0). The cursor's column counts from its row's start.
  uint16_t cursorTextRow() const { return Narrow(cursorRowNumber); }
  uint16_t cursorCol() const { return Narrow(cursorColumn); }
  uint16_t cursorWindowRow() const { return Narrow(cursorDisplayRow); }
  uint16_t topTextRow() const { return Narrow(topRow); }     // the text row on the window's top row
  uint16_t topRowStart() const { return Narrow(topStart); }  // and its offset in the text
  uint16_t width() const { return Narrow(rowWidth); }
  uint16_t height() const { return Narrow(rowCount); }
  uint16_t scrollUpRow() const { return Narrow(scrollUp); }
  uint16_t scrollDownRow() const { return Narrow(scrollDown); }
  uint16_t topMargin() const { return Narrow(marginAbove); }
  uint16_t bottomMargin() const { return Narrow(marginBelow); }

  // "" or what is broken: increasing row starts up to lastRow, the markers, the cursor's row.
  std::string invariantViolation(const WindowText& text) const;

 private:
  // Rows, columns and offsets are counted in 32 bits and stay below 65,536: handed out in 16.
  static uint16_t Narrow(uint32_t value) {
    assert(value <= UINT16_MAX);
    return static_cast<uint16_t>(value);
  }

  struct IndexBuilder;
  bool growIndex(uint32_t wantedEntries);
  uint32_t startRow(const WindowText& text);
  bool finishRows(const WindowText& text, const RowScan& scan, uint32_t cursorRowFound);
  void findTopRow();

  // Row numbers, columns and offsets are counted in 32 bits and stay below 65,536.
  WindowArray<uint16_t> rowStarts;
  uint32_t lastBuilt = 0;
  uint32_t cursorRowNumber = 0;
  uint32_t cursorColumn = 0;
  uint32_t cursorDisplayRow = 0;
  uint32_t topRow = 0;    // the row shown on the window's top display row
  uint32_t topStart = 0;  // its start
  uint32_t rowWidth = 0;
  uint32_t rowCount = 0;
  uint32_t scrollUp = 0;    // after scrolling up, the cursor shows on display row scrollUp - 1
  uint32_t scrollDown = 0;  // decides the display row after scrolling down
  uint32_t marginAbove = 0;
  uint32_t marginBelow = 0;
  bool indexFull = false;  // the index could not grow
};
