// SPDX-License-Identifier: MIT
#include "screen/framed_box.hpp"

#include <string>

#include "screen/markup_printer.hpp"
#include "term/host.hpp"

namespace {

// 80 visible columns.
constexpr const char* ScreenBanner =
    "~029~  Veldrin V1.00 - online messages between the lines - (C) 2026 The Veldrin Team ";

constexpr int16_t LastBoxStyle = 5;  // style 6, code 0 everywhere, is no box's
constexpr int16_t SingleLine = 1;

// A box draws through the host services.
class HostFrameOutput final : public FrameOutput {
 public:
  void setColor(uint8_t attribute) override { HostSetColor(attribute); }
  void gotoXY(int16_t column, int16_t row) override { HostGotoXY(column, row); }
  void putChar(uint8_t character) override { HostPrintf("%c", character); }
  void putString(const char* text) override { HostPrintf("%s", text); }
};

}  // namespace

// Width and height are differences, one less than the counts: 5 to 75 gives width 70 for 71
// columns. draw() adds them back to left and top, so changing left or top moves the whole box.
FramedBox::FramedBox(int16_t leftColumn, int16_t topRow, int16_t rightColumn, int16_t bottomRow)
    : left(leftColumn),
      top(topRow),
      width(static_cast<int16_t>(rightColumn - leftColumn)),
      height(static_cast<int16_t>(bottomRow - topRow)) {}

void FramedBox::draw() const {
  // The range check comes before the lookup because the result is dereferenced below: style 6 or
  // -1 becomes 1, so nullptr cannot come back.
  const FrameCharacters* characters =
      FrameStyleCharacters(style >= 0 && style <= LastBoxStyle ? style : SingleLine);
  // Covers every inside column, 71 blanks for width 70. A width below -1 gives an empty string,
  // since a negative count cast to size_t would be enormous.
  const std::string fill(width + 1 > 0 ? static_cast<size_t>(width + 1) : 0, ' ');
  const RaisedFrame frame{left,
                          top,
                          static_cast<int16_t>(left + width),
                          static_cast<int16_t>(top + height),
                          static_cast<uint8_t>(firstColor & 0xFF),
                          static_cast<uint8_t>(secondColor & 0xFF),
                          margin != 0,
                          fill.c_str()};
  HostFrameOutput output;
  DrawRaisedFrame(frame, *characters, output);
}

// With its margin the box covers columns 3 to 77 and rows 3 to 6, clear of the banner on row 1.
// Its fill blanks rows 4 and 5, so text for them must be printed afterwards.
void DrawScreenHeader() {
  PrintMarkup(1, 1, ScreenBanner);
  FramedBox header(5, 4, 75, 5);
  header.setFirstColor(0x1F);
  header.setSecondColor(0x10);
  header.draw();
}
