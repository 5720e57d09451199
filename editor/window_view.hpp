// SPDX-License-Identifier: MIT
// What a window shows: its rectangle of the screen, the frame around it, the colour of its
// rows, one image per display row of what is to be shown and a copy of what the terminal
// shows now. It draws through the window's output stream, rewriting only what changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/row_layout.hpp"
#include "editor/text_units.hpp"
#include "editor/window_array.hpp"
#include "editor/window_text.hpp"
#include "term/terminal_output.hpp"

class WindowView {
 public:
  explicit WindowView(TerminalOutput& stream) : output(stream) {}
  ~WindowView();
  WindowView(const WindowView&) = delete;
  WindowView& operator=(const WindowView&) = delete;

  // The text area covers columns left..right and rows top..bottom; its row buffers are
  // allocated for that size. False when an allocation failed (the rows are then not drawable).
  bool place(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom);
  void releaseRows();
  bool hasRows() const;  // every row buffer exists, so the rows can be drawn

  int16_t left() const { return areaLeft; }
  int16_t top() const { return areaTop; }
  Column width() const { return areaWidth; }
  WindowRow height() const { return areaHeight; }
  // What display row `row` is to show, and what the terminal shows there now (NUL bytes
  // where nothing is known yet), exactly `width` characters each.
  std::string_view rowImage(WindowRow row) const {
    return {images.data() + rowOffset(row), areaWidth.value()};
  }
  std::string_view shownRow(WindowRow row) const {
    return {shown.data() + rowOffset(row), areaWidth.value()};
  }

  uint8_t textColor() const { return rowTextColor; }
  void setTextColor(uint8_t attribute) { rowTextColor = attribute; }
  // Rows with a '>' in one of their first 11 columns are drawn in this colour from now on.
  void colourQuotedRows(uint8_t attribute) { quoteColor = attribute; }
  uint8_t quotedRowColor() const { return quoteColor.value_or(rowTextColor); }
  int16_t frameStyle() const { return style; }
  void setFrameStyle(int16_t newStyle) { style = newStyle; }
  uint8_t frameColorTopLeft() const { return lightColor; }
  void setFrameColorTopLeft(uint8_t attribute) { lightColor = attribute; }
  uint8_t frameColorBottomRight() const { return shadowColor; }
  void setFrameColorBottomRight(uint8_t attribute) { shadowColor = attribute; }
  bool framePadded() const { return padded; }

  // Blanks the row images, then fills them with the rows from the layout's top row on;
  // needs hasRows().
  void render(const RowLayout& rows, const WindowText& text);
  // Writes every row image, or only the spans that differ from what is shown, each row in its
  // colour; then the terminal shows the images.
  void writeRows(bool everyRow);
  void drawFrame();
  void placeCursor(Column column, WindowRow row);  // a column past the last shows on the last
  void commitRows();
  void clearArea();  // blanks over the text area in the current colour; shown rows stay

  // "" or what is broken: a NUL byte in a row image, which no text character becomes.
  std::string invariantViolation() const;

 private:
  struct RowFiller;
  void blankImages();
  // The screen's column and row of a place in the text area.
  int16_t screenColumn(Column column) const {
    return static_cast<int16_t>(areaLeft + static_cast<int>(column.value()));
  }
  int16_t screenRow(WindowRow row) const {
    return static_cast<int16_t>(areaTop + static_cast<int>(row.value()));
  }
  size_t rowOffset(WindowRow row) const { return size_t{row.value()} * areaWidth.value(); }
  char* imageRow(WindowRow row) { return images.data() + rowOffset(row); }
  uint8_t rowColor(std::string_view image) const;
  bool changedSpan(WindowRow row, Column& first, Column& last) const;
  void writeRowSpan(WindowRow row, Column first, Column last);

  TerminalOutput& output;
  int16_t areaLeft = 0;
  int16_t areaTop = 0;
  Column areaWidth;
  WindowRow areaHeight;
  WindowArray<char> images;  // height rows of width characters, one after the other
  WindowArray<char> shown;
  uint8_t rowTextColor = 0x75;
  std::optional<uint8_t> quoteColor;
  int16_t style = -1;  // frame characters: 0-6, anything else no frame
  uint8_t lightColor = 0x78;
  uint8_t shadowColor = 0x7F;
  bool padded = true;  // a blank column outside each side of the frame
};
