// SPDX-License-Identifier: MIT
// Window drawing: the frame, every row, or only what changed since the last drawing.
#include "editor/window_view.hpp"

#include <algorithm>
#include <cstring>

#include "screen/raised_frame.hpp"

namespace {

// A window's frame draws through its output stream.
class StreamFrameOutput final : public FrameOutput {
 public:
  explicit StreamFrameOutput(TerminalOutput& stream) : output(stream) {}
  void setColor(uint8_t attribute) override { output.setColor(attribute); }
  void gotoXY(int16_t column, int16_t row) override { output.gotoXY(column, row); }
  void putChar(uint8_t character) override { output.putChar(static_cast<char>(character)); }
  void putString(const char* text) override { output.putString(text); }

 private:
  TerminalOutput& output;
};

constexpr uint16_t QuoteColumns = 11;  // a '>' in one of these first columns quotes a row

bool IsQuoted(std::string_view row) {
  return row.substr(0, QuoteColumns).find('>') != std::string_view::npos;
}

// What a row image holds for a character of the text: the screen acts on a carriage return,
// a line feed or a form feed (moving the cursor, clearing the screen), so a text that holds
// one (a message file written elsewhere, a replacement) shows a blank there instead.
char ShownCharacter(char character) {
  return character == '\r' || character == '\n' || character == '\f' ? ' ' : character;
}

}  // namespace

// The rendering's view of the row scan: the characters of the rows from the top row on, each
// into its row image, and a moved word from one image to the next.
struct WindowView::RowFiller {
  WindowView& view;
  TextRow topRow;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    const WindowRow row = scan.row() - topRow;
    const WindowRow next = row + OneRow;
    if (end.kind == RowEnd::Wrap) {
      char* moved = view.imageRow(row) + (view.areaWidth - end.moved).value();
      if (next < view.areaHeight) std::memcpy(view.imageRow(next), moved, end.moved.value());
      std::memset(moved, ' ', end.moved.value());
    }
    return next < view.areaHeight;
  }
  void shows(TextRow row, Column column, char character) {
    view.imageRow(row - topRow)[column.value()] = ShownCharacter(character);
  }
};

WindowView::~WindowView() { releaseRows(); }

bool WindowView::place(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom) {
  releaseRows();
  areaLeft = newLeft;
  areaTop = newTop;
  areaWidth = Column(newRight - newLeft + 1);
  areaHeight = WindowRow(newBottom - newTop + 1);
  const size_t cells = rowOffset(areaHeight);
  const bool allocated = images.allocate(cells) && shown.allocate(cells);
  if (!allocated) {
    releaseRows();
    return false;
  }
  // Nothing is known to be shown at first, so that the first refresh rewrites every row.
  std::memset(shown.data(), 0, cells);
  return true;
}

void WindowView::releaseRows() {
  images.release();
  shown.release();
}

bool WindowView::hasRows() const { return images.exists() && shown.exists(); }

void WindowView::blankImages() { std::memset(images.data(), ' ', images.size()); }

void WindowView::render(const RowLayout& rows, const WindowText& text) {
  blankImages();
  if (!text.exists() || rows.topRowStart() > text.length()) return;
  RowFiller filler{*this, rows.topTextRow()};
  rows.scanShownRows(text, filler);
}

uint8_t WindowView::rowColor(std::string_view image) const {
  return quoteColor && IsQuoted(image) ? *quoteColor : rowTextColor;
}

// The colour is sent only when it switches between written rows; a row whose colour turned
// is written whole, since its unchanged columns change colour too.
void WindowView::writeRows(bool everyRow) {
  output.setColor(rowTextColor);
  uint8_t current = rowTextColor;
  for (WindowRow row; row < areaHeight; ++row) {
    Column first;
    Column last = areaWidth - OneColumn;
    const uint8_t color = rowColor(rowImage(row));
    if (!everyRow) {
      if (!changedSpan(row, first, last)) continue;
      if (color != rowColor(shownRow(row))) {
        first = Column{};
        last = areaWidth - OneColumn;
      }
    }
    if (color != current) output.setColor(color);
    current = color;
    writeRowSpan(row, first, last);
  }
}

// Columns first..last bound what differs between row image and shown row; false if nothing.
bool WindowView::changedSpan(WindowRow row, Column& first, Column& last) const {
  const std::string_view image = rowImage(row);
  const std::string_view now = shownRow(row);
  if (image == now) return false;
  first = Column{};
  while (image[first.value()] == now[first.value()]) ++first;
  last = areaWidth - OneColumn;
  while (image[last.value()] == now[last.value()]) --last;
  return true;
}

void WindowView::writeRowSpan(WindowRow row, Column first, Column last) {
  output.gotoXY(screenColumn(first), screenRow(row));
  output.putString(rowImage(row).substr(first.value(), size_t{(last - first).value()} + 1u));
}

void WindowView::drawFrame() {
  const FrameCharacters* characters = FrameStyleCharacters(style);
  if (characters == nullptr) return;
  const RaisedFrame frame{
      areaLeft,    areaTop, screenColumn(areaWidth - OneColumn), screenRow(areaHeight - OneRow), lightColor,
      shadowColor, padded};
  StreamFrameOutput stream(output);
  DrawRaisedFrame(frame, *characters, stream);
}

void WindowView::placeCursor(Column column, WindowRow row) {
  output.gotoXY(screenColumn(std::min(column, areaWidth - OneColumn)),
                screenRow(std::min(row, areaHeight - OneRow)));
}

void WindowView::commitRows() {
  if (!hasRows()) return;
  std::memcpy(shown.data(), images.data(), images.size());
}

void WindowView::clearArea() {
  if (!hasRows()) return;
  blankImages();
  for (WindowRow row; row < areaHeight; ++row) {
    output.gotoXY(areaLeft, screenRow(row));
    output.putString(rowImage(row));
  }
}

std::string WindowView::invariantViolation() const {
  const std::string_view cells(images.data(), images.size());
  if (cells.find('\0') != std::string_view::npos) return "a row image holds a NUL byte";
  return "";
}
