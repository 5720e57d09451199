// The upper part of the menu screen: title, column titles, one row per line of the BBS
// with the user online on it, the separator, and the instruction lines below the prompt.
#pragma once

#include <cstdint>

#include "term/run_state.hpp"

// Record size of the host's file of users online, ONLINE.PRO.
constexpr int32_t OnlineRecordSize = 64;

// Fills OnlineName, OnlineCity and RecipientName from the record of `lineNumber`, or with
// "No User Online...", "." and "Next User" when nobody is online there or there is no record.
void ReadOnlineRecord(RunState& run, int16_t lineNumber);
// Clears the screen and draws rows 1 to 3.
void DrawMenuHead();
// One row per line from row 4 down, lines 1 to the host's highest line number.
void ListOnlineLines(RunState& run);
// The rule below the list at the cursor, ending with a line break.
void DrawSeparator();
// The instruction lines on rows R + 4 to R + 6.
void DrawInstructions(const RunState& run, int16_t row);
