// SPDX-License-Identifier: MIT
// The smallest terminal the door's screens fit: 80 columns (every screen is drawn for them)
// and 23 rows (the compose and show screens). A smaller one is told so in one plain line.
#pragma once

#include <string>

constexpr int NeededColumns = 80;
constexpr int NeededRows = 23;

// Whether a terminal of that size is too small; 0 is a size not known, which passes.
bool ScreenTooSmall(int columns, int rows);

// The line that tells why the door ends, without a line end.
std::string ScreenTooSmallLine(int columns, int rows);
