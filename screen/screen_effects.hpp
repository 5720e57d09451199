// SPDX-License-Identifier: MIT
// Screen operations shared by the menu and the message screens: the plain clear, the wipe
// effect, the opening of a screen as the settings ask, the cursor parking mark and the cursor
// position query.
#pragma once

#include <cstdint>

// Clears the whole screen with a form feed.
void ClearScreen();
// Clears rows 1 to 24 in pairs from the edges towards the middle; 860 ms of pauses. Row 25
// is kept; the cursor ends at (79, 25).
void WipeScreen();
// Wipes the screen when the ScrollMode setting is 1, else clears it.
void OpenScreen(int16_t scrollMode);
// Draws the full-block mark at (column, row) in black on light grey and leaves the cursor
// on it; the attribute stays 0x70.
void ParkCursor(int16_t column, int16_t row);
// The cursor position of the local screen, 1-based, as the BIOS reports it.
int16_t CursorColumn();
int16_t CursorRow();
