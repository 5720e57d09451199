// SPDX-License-Identifier: MIT
// Framed boxes with a raised look, and the top of the compose and show screens.
#pragma once

#include <cstdint>

#include "screen/raised_frame.hpp"

// A filled rectangle framed in two colours: top and left edges (and the inside) in the
// first, right and bottom edges in the second. Draws once and keeps no screen state.
class FramedBox {
 public:
  // The four coordinates are those of the inside; nothing is drawn yet.
  FramedBox(int16_t leftColumn, int16_t topRow, int16_t rightColumn, int16_t bottomRow);

  void setFirstColor(uint8_t attribute) { firstColor = attribute; }
  void setSecondColor(uint8_t attribute) { secondColor = attribute; }
  // Paints frame, inside and margin; leaves `secondColor` as the current attribute.
  void draw() const;

  int16_t left;
  int16_t top;
  int16_t width;      // last column minus first column of the inside
  int16_t height;     // last row minus first row of the inside
  int16_t style = 1;  // 0-5 (FrameStyleCharacters); any other style gets the single line
  uint16_t firstColor = 0x7F;
  uint16_t secondColor = 0x78;
  uint8_t margin = 1;  // one blank column outside the frame on either side
};

// The banner line and the header box (inside columns 5 to 75, rows 4 and 5) of the
// compose and show screens.
void DrawScreenHeader();
