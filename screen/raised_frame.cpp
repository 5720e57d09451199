// SPDX-License-Identifier: MIT
#include "screen/raised_frame.hpp"

#include <array>
#include <cstddef>

namespace {

// The position is the style number, and each entry follows the field order of FrameCharacters, so
// neither may be reordered alone.
constexpr std::array<FrameCharacters, 7> FrameStyles = {{
    {0xC9, 0xBA, 0xC8, 0xBB, 0xCD, 0xBC},  // double line
    {0xDA, 0xB3, 0xC0, 0xBF, 0xC4, 0xD9},  // single line
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // dark shade
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // full block
    {0, 0, 0, 0, 0, 0},                    // code 0
}};

// The edges of one frame row: the left one in the light colour, the right one in the shadow.
class FrameRows {
 public:
  FrameRows(const RaisedFrame& drawn, FrameOutput& stream) : frame(drawn), output(stream) {}

  // Padding starts one column further left, so the edge lands on left - 1 either way: for left 5,
  // a blank at 3 and the edge at 4. The cursor is then expected at left, where the fill or the
  // horizontal edge continues without a move.
  void beginLeft(int16_t row, uint8_t character) {
    output.setColor(frame.light);
    output.gotoXY(static_cast<int16_t>(frame.left - (frame.padded ? 2 : 1)), row);
    if (frame.padded) output.putChar(' ');
    output.putChar(character);
  }
  // Sets no colour itself: the caller must have switched to the shadow first.
  void endRight(int16_t row, uint8_t character) {
    output.gotoXY(static_cast<int16_t>(frame.right + 1), row);
    output.putChar(character);
    if (frame.padded) output.putChar(' ');
  }
  // Runs one column past the inside, onto right + 1, where endRight then puts the corner over it.
  // The 32-bit counter cannot wrap when right is the largest int16_t.
  void horizontals(uint8_t character) {
    for (int32_t column = frame.left; column <= frame.right + 1; ++column) output.putChar(character);
  }

 private:
  const RaisedFrame& frame;
  FrameOutput& output;
};

}  // namespace

// The pointer refers to the constant table, so it stays valid and is not to be freed.
const FrameCharacters* FrameStyleCharacters(int16_t style) {
  if (style < 0 || style >= static_cast<int16_t>(FrameStyles.size())) return nullptr;
  return &FrameStyles[static_cast<size_t>(style)];
}

void DrawRaisedFrame(const RaisedFrame& frame, const FrameCharacters& characters, FrameOutput& output) {
  FrameRows rows(frame, output);
  const auto frameTop = static_cast<int16_t>(frame.top - 1);
  const auto frameBottom = static_cast<int16_t>(frame.bottom + 1);
  rows.beginLeft(frameTop, characters.topLeft);
  rows.horizontals(characters.horizontal);
  output.setColor(frame.shadow);
  rows.endRight(frameTop, characters.topRight);
  // When bottom is less than top no inside row is drawn, though both horizontal edges still are.
  for (int16_t row = frame.top; row < frameBottom; ++row) {
    rows.beginLeft(row, characters.vertical);
    // The fill is not clipped, so its length has to match the inside width.
    if (frame.fill != nullptr) output.putString(frame.fill);
    output.setColor(frame.shadow);
    rows.endRight(row, characters.vertical);
  }
  rows.beginLeft(frameBottom, characters.bottomLeft);
  // Switching after the corner leaves the bottom left corner light and the rest of that edge in
  // shadow.
  output.setColor(frame.shadow);
  rows.horizontals(characters.horizontal);
  rows.endRight(frameBottom, characters.bottomRight);
}
