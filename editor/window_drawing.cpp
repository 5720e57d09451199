// Window drawing: the frame, every row, or only what changed since the last drawing.
#include <algorithm>
#include <cstring>

#include "editor/edit_window.hpp"

namespace {

// One string per frame element, one character per style 0-5; style 6 selects the zero byte.
struct FrameCharacters {
  char topLeft[7];
  char vertical[7];
  char bottomLeft[7];
  char topRight[7];
  char horizontal[7];
  char bottomRight[7];
};
// Each string is indexed by the frame style, and the initializers must keep the member order of
// FrameCharacters.
constexpr FrameCharacters Frame = {
    {'\xC9', '\xDA', '\xB0', '\xB1', '\xB2', '\xDB', 0}, {'\xBA', '\xB3', '\xB0', '\xB1', '\xB2', '\xDB', 0},
    {'\xC8', '\xC0', '\xB0', '\xB1', '\xB2', '\xDB', 0}, {'\xBB', '\xBF', '\xB0', '\xB1', '\xB2', '\xDB', 0},
    {'\xCD', '\xC4', '\xB0', '\xB1', '\xB2', '\xDB', 0}, {'\xBC', '\xD9', '\xB0', '\xB1', '\xB2', '\xDB', 0},
};
constexpr int16_t LastFrameStyle = 6;

}  // namespace

void EditWindow::redraw() {
  drawFrame();
  drawRows(true);
}

void EditWindow::refresh() { drawRows(false); }

// The order matters: the images are rendered before they are compared, the cursor is placed after
// the writes have moved it, and the commit comes last because changedSpan needs the old shown
// rows.
void EditWindow::drawRows(bool everyRow) {
  if (!hasDrawableRows() || text == nullptr) return;
  renderRows();
  setColor(textColor);
  writeRows(everyRow);
  placeCursor();
  commitRows();
}

void EditWindow::writeRows(bool everyRow) {
  for (uint16_t row = 0; row < height; ++row) {
    uint16_t first = 0;
    uint16_t last = static_cast<uint16_t>(width - 1);
    // With everyRow set, changedSpan is not called, so the full-width bounds set above stand.
    if (everyRow || changedSpan(row, first, last)) writeRowSpan(row, first, last);
  }
}

bool EditWindow::changedSpan(uint16_t row, uint16_t& first, uint16_t& last) const {
  const char* image = rowImage[row];
  const char* shown = shownRow[row];
  if (std::strcmp(image, shown) == 0) return false;
  first = 0;
  while (first < width && image[first] == shown[first]) ++first;
  // The scan starts on the terminator at index width, which matches in two full rows. With width
  // 5, image "abcde" and shown "abXYe", first stops at 2 and last steps from 5 down to 3.
  last = width;
  while (last >= 1 && image[last] == shown[last]) --last;
  return true;
}

// Writes columns first..last of a row image; the row image is cut short for the write only.
void EditWindow::writeRowSpan(uint16_t row, uint16_t first, uint16_t last) {
  char* image = rowImage[row];
  // For the last column this is the terminator at index width, so a row needs width + 1 bytes. The
  // byte must be back before commitRows copies the image.
  char following = image[last + 1];
  image[last + 1] = '\0';
  gotoXY(static_cast<int16_t>(left + first), static_cast<int16_t>(top + row));
  putString(image + first);
  image[last + 1] = following;
}

void EditWindow::drawFrame() {
  if (frameStyle < 0 || frameStyle > LastFrameStyle) return;
  const auto style = static_cast<size_t>(frameStyle);
  const auto lightColor = static_cast<uint8_t>(frameColorTopLeft);
  const auto shadowColor = static_cast<uint8_t>(frameColorBottomRight);
  const auto frameTop = static_cast<int16_t>(top - 1);
  const auto frameBottom = static_cast<int16_t>(top + height);
  const auto outerLeft = static_cast<int16_t>(left - 2);
  const auto rightEdge = static_cast<int16_t>(left + width);
  auto horizontals = [&] {
    // One more than the width: with left 5 and width 10 the line covers columns 5 to 15, and the
    // corner is then written over column 15.
    for (uint32_t column = 0; column <= width; ++column) putChar(Frame.horizontal[style]);
  };

  setColor(lightColor);
  gotoXY(outerLeft, frameTop);
  putChar(' ');
  putChar(Frame.topLeft[style]);
  horizontals();
  setColor(shadowColor);
  gotoXY(rightEdge, frameTop);
  putChar(Frame.topRight[style]);
  putChar(' ');

  for (int32_t y = top; y < int32_t{top} + height; ++y) {
    setColor(lightColor);
    gotoXY(outerLeft, static_cast<int16_t>(y));
    putChar(' ');
    putChar(Frame.vertical[style]);
    setColor(shadowColor);
    gotoXY(rightEdge, static_cast<int16_t>(y));
    putChar(Frame.vertical[style]);
    putChar(' ');
  }

  setColor(lightColor);
  gotoXY(outerLeft, frameBottom);
  putChar(' ');
  putChar(Frame.bottomLeft[style]);
  // The bottom line takes the shadow colour while the top line takes the light one; the left and
  // right sides are split the same way.
  setColor(shadowColor);
  horizontals();
  gotoXY(rightEdge, frameBottom);
  putChar(Frame.bottomRight[style]);
  putChar(' ');
}

void EditWindow::placeCursor() {
  // Clamped to the last text column, so a cursorCol equal to width does not land on the frame.
  int32_t column = std::min<int32_t>(int32_t{left} + width - 1, int32_t{left} + cursorCol);
  int32_t row = std::min<int32_t>(int32_t{top} + height - 1, int32_t{top} + cursorRow);
  gotoXY(static_cast<int16_t>(column), static_cast<int16_t>(row));
}

void EditWindow::commitRows() {
  if (!hasDrawableRows()) return;
  // The extra byte copies the terminator, which the strcmp in changedSpan relies on.
  for (uint16_t row = 0; row < height; ++row) std::memcpy(shownRow[row], rowImage[row], size_t{width} + 1);
}
