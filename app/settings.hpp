// SPDX-License-Identifier: MIT
// The door's own settings from VELDRIN.INI: language, screen clear style, writing level.
#pragma once

#include <cstdint>

// The settings of VELDRIN.INI.
struct Settings {
  int16_t language = 0;         // 1 English, 2 German
  int16_t scrollMode = 0;       // 1 wipe effect, 0 plain clear
  int16_t userLevel = 0;        // lowest access level that may write
  int16_t allLinesLevel = 0;    // lowest access level that may write to all lines (999)
  bool deliveryByName = false;  // Delivery = Name; Line (the default) or anything else: false
};

// Reads Language, ScrollMode and UserLevel once per run through the host's INI reader;
// a missing file, key or value gives the default (1, 1, 0). ScrollMode is 1 or 0. Delivery is
// Name (in any case) or Line. AllLinesLevel is UserLevel unless given.
Settings ReadSettings();

// A decimal number read the ordinary way: leading blanks skipped, an optional sign, the
// digits up to the first other character; a text without digits gives 0.
int16_t DecimalValue(const char* text);
