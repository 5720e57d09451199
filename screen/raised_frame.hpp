// SPDX-License-Identifier: MIT
// The frame of framed boxes and windows, drawn once for both: the characters of each frame
// style, and a frame with a raised look (top and left edges in a light colour, right and
// bottom edges in a shadow colour) around an inside rectangle.
#pragma once

#include <cstdint>

// The six characters of one frame style, as CP437 bytes.
struct FrameCharacters {
  uint8_t topLeft;
  uint8_t vertical;  // left and right edge
  uint8_t bottomLeft;
  uint8_t topRight;
  uint8_t horizontal;  // top and bottom edge
  uint8_t bottomRight;
};

// Style 0 double line, 1 single line, 2..5 light, medium, dark shade and full block, 6 the
// code 0 in every place; nullptr for any other style.
const FrameCharacters* FrameStyleCharacters(int16_t style);

// What a frame is drawn through: the host services, or a window's output stream.
class FrameOutput {
 public:
  virtual void setColor(uint8_t attribute) = 0;
  virtual void gotoXY(int16_t column, int16_t row) = 0;
  virtual void putChar(uint8_t character) = 0;
  virtual void putString(const char* text) = 0;

 protected:
  ~FrameOutput() = default;
};

// A frame around the inside columns left..right and rows top..bottom: along column left - 1
// and right + 1 and rows top - 1 and bottom + 1, padded with a blank outside either side
// edge. `fill`, when given, is written across each inside row in the light colour. The
// shadow colour is the current one afterwards.
struct RaisedFrame {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  uint8_t light = 0;
  uint8_t shadow = 0;
  bool padded = true;
  const char* fill = nullptr;
};

void DrawRaisedFrame(const RaisedFrame& frame, const FrameCharacters& characters, FrameOutput& output);
