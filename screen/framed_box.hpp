// Framed boxes with a raised look, and the top of the compose and show screens.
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

// Style 0 double line, 1 single line, 2..5 light, medium, dark shade and full block; any
// other style gets the single line.
const FrameCharacters& FrameCharactersOf(int16_t style);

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
  int16_t width;   // last column minus first column of the inside
  int16_t height;  // last row minus first row of the inside
  int16_t style = 1;
  uint16_t firstColor = 0x7F;
  uint16_t secondColor = 0x78;
  uint8_t margin = 1;  // one blank column outside the frame on either side

 private:
  void drawTopEdge(const FrameCharacters& frame) const;
  void drawInsideRow(const FrameCharacters& frame, int16_t row, const char* fill) const;
  void drawBottomEdge(const FrameCharacters& frame) const;
  void beginLeft(int16_t row, uint8_t character) const;
  void endRight(int16_t row, uint8_t character) const;
};

// The banner line and the header box (inside columns 5 to 75, rows 4 and 5) of the
// compose and show screens.
void DrawScreenHeader();
