// SPDX-License-Identifier: MIT
// The colour scheme that the compose and show screens give their boxes and windows.
#pragma once

#include <cstdint>

struct WindowColors {
  uint8_t boxColorFirst = 0;
  uint8_t boxColorSecond = 0;
  uint8_t textColor = 0;
  uint8_t quoteColor = 0;
  uint8_t frameColorTopLeft = 0;
  uint8_t frameColorBottomRight = 0;
};

// The scheme; the same values on every call.
WindowColors InitWindowColors();
