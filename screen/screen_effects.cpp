// SPDX-License-Identifier: MIT
#include "screen/screen_effects.hpp"

#include "term/host.hpp"

namespace {
// Draws screen effects purely through the Host* calls, so a host must be installed first.
// OpenScreen chooses between the two ways to clear. No state is kept here: position and colour
// live in the host.
constexpr char FormFeed = 0x0C;
constexpr uint8_t FullBlock = 0xDB;
constexpr uint8_t ParkColor = 0x70;
constexpr int16_t WipedPairs = 12;
constexpr uint32_t WipeStepMilliseconds = 30;
constexpr uint32_t WipeEndMilliseconds = 500;
}  // namespace

void ClearScreen() { HostPrintf("%c", FormFeed); }

void OpenScreen(int16_t scrollMode) {
  if (scrollMode == 1) {
    WipeScreen();
  } else {
    ClearScreen();
  }
}

void WipeScreen() {
  for (int16_t row = 1; row <= WipedPairs; ++row) {
    HostGotoXY(1, row);
    HostClrEol();
    // Row 1 pairs with 24 and row 12 with 13, so no row is cleared twice.
    HostGotoXY(1, static_cast<int16_t>(25 - row));
    HostClrEol();
    HostDelay(WipeStepMilliseconds);
    HostGotoXY(79, 25);
  }
  HostDelay(WipeEndMilliseconds);
}

void ParkCursor(int16_t column, int16_t row) {
  HostGotoXY(column, row);
  HostSetColor(ParkColor);
  HostPutChar(FullBlock);
  HostGotoXY(column, row);
}

int16_t CursorColumn() {
  uint8_t row = 0;
  uint8_t column = 0;
  HostBiosCursorPosition(row, column);
  // The host counts from 0, HostGotoXY from 1: column 0 becomes 1.
  return static_cast<int16_t>(column + 1);
}

int16_t CursorRow() {
  uint8_t row = 0;
  uint8_t column = 0;
  HostBiosCursorPosition(row, column);
  return static_cast<int16_t>(row + 1);
}
