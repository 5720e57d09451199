#include "screen/framed_box.hpp"

#include <array>
#include <string>

#include "screen/markup_printer.hpp"
#include "term/host.hpp"

namespace {

constexpr std::array<FrameCharacters, 6> FrameStyles = {{
    {0xC9, 0xBA, 0xC8, 0xBB, 0xCD, 0xBC},  // double line
    {0xDA, 0xB3, 0xC0, 0xBF, 0xC4, 0xD9},  // single line
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // dark shade
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // full block
}};

// 80 visible columns.
constexpr const char* ScreenBanner =
    "~029~  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team ";

void PrintRepeated(uint8_t character, int16_t count) {
  for (int16_t index = 0; index < count; ++index) HostPrintf("%c", character);
}

uint8_t Attribute(uint16_t color) { return static_cast<uint8_t>(color & 0xFF); }

}  // namespace

const FrameCharacters& FrameCharactersOf(int16_t style) {
  if (style < 0 || style >= static_cast<int16_t>(FrameStyles.size())) return FrameStyles[1];
  return FrameStyles[static_cast<size_t>(style)];
}

FramedBox::FramedBox(int16_t leftColumn, int16_t topRow, int16_t rightColumn, int16_t bottomRow)
    : left(leftColumn),
      top(topRow),
      width(static_cast<int16_t>(rightColumn - leftColumn)),
      height(static_cast<int16_t>(bottomRow - topRow)) {}

void FramedBox::draw() const {
  const FrameCharacters& frame = FrameCharactersOf(style);
  const std::string fill(width + 1 > 0 ? static_cast<size_t>(width + 1) : 0, ' ');
  drawTopEdge(frame);
  for (int32_t row = top; row <= int32_t{top} + height; ++row) {
    drawInsideRow(frame, static_cast<int16_t>(row), fill.c_str());
  }
  drawBottomEdge(frame);
}

// Positions at the left of the frame on `row` and outputs the margin blank (if any) and
// `character`, in the first colour.
void FramedBox::beginLeft(int16_t row, uint8_t character) const {
  HostSetColor(Attribute(firstColor));
  if (margin) {
    HostGotoXY(static_cast<int16_t>(left - 2), row);
    HostPrintf(" %c", character);
  } else {
    HostGotoXY(static_cast<int16_t>(left - 1), row);
    HostPrintf("%c", character);
  }
}

// Outputs `character` and the margin blank (if any) at the right of the frame on `row`.
void FramedBox::endRight(int16_t row, uint8_t character) const {
  HostGotoXY(static_cast<int16_t>(left + width + 1), row);
  if (margin) {
    HostPrintf("%c ", character);
  } else {
    HostPrintf("%c", character);
  }
}

void FramedBox::drawTopEdge(const FrameCharacters& frame) const {
  const int16_t row = static_cast<int16_t>(top - 1);
  beginLeft(row, frame.topLeft);
  PrintRepeated(frame.horizontal, static_cast<int16_t>(width + 1));
  HostSetColor(Attribute(secondColor));
  endRight(row, frame.topRight);
}

void FramedBox::drawInsideRow(const FrameCharacters& frame, int16_t row, const char* fill) const {
  beginLeft(row, frame.vertical);
  HostPrintf("%s", fill);
  HostSetColor(Attribute(secondColor));
  endRight(row, frame.vertical);
}

void FramedBox::drawBottomEdge(const FrameCharacters& frame) const {
  const int16_t row = static_cast<int16_t>(top + height + 1);
  beginLeft(row, frame.bottomLeft);
  HostSetColor(Attribute(secondColor));
  PrintRepeated(frame.horizontal, static_cast<int16_t>(width + 1));
  endRight(row, frame.bottomRight);
}

void DrawScreenHeader() {
  PrintMarkup(1, 1, ScreenBanner);
  FramedBox header(5, 4, 75, 5);
  header.setFirstColor(0x1F);
  header.setSecondColor(0x10);
  header.draw();
}
