// The shared state of one run: made by the door's entry, alive until the run ends, and
// handed to the compose and show screens. Zero or empty when the run starts.
#pragma once

#include <cstdint>
#include <string>

// The colour scheme the compose and show screens give their windows.
struct WindowColors {
  uint8_t BoxColorFirst = 0;
  uint8_t BoxColorSecond = 0;
  uint8_t TextColor = 0;
  uint8_t QuoteColor = 0;
  uint8_t FrameColorTopLeft = 0;
  uint8_t FrameColorBottomRight = 0;
};

struct RunState {
  // Settings from VELDRIN.INI.
  int16_t Language = 0;    // 1 English, 2 German
  int16_t ScrollMode = 0;  // 1 wipe effect, 0 plain clear
  int16_t UserLevel = 0;   // lowest access level that may write

  // The choice at the line prompt.
  int16_t TargetLine = 0;  // 1 .. highest line, or 999 for all lines
  bool AllLines = false;
  std::string MessagePath;
  std::string BuildStamp;

  // The online record read last.
  std::string OnlineName;
  std::string OnlineCity;
  std::string RecipientName;

  uint8_t EnvironmentKind = 0;
  WindowColors Colors;
};
