// SPDX-License-Identifier: MIT
// The upper part of the menu screen: title, column titles, one row per line of the BBS
// with the user online on it, the separator, and the instruction lines below the prompt.
#pragma once

#include <cstdint>
#include <string>

// Who is online on one line, as the list shows it and as a message to that line is addressed.
struct OnlineListing {
  std::string name;           // "No User Online..." when nobody is
  std::string city;           // "." when nobody is online
  std::string recipientName;  // the name, or "Next User" when nobody is online
  bool online = false;
  // The record's name as it is stored, control bytes and all: whom a message by name is for.
  std::string wholeName;
};

// The entry of `lineNumber`'s record; nobody online when there is no record.
OnlineListing ReadOnlineRecord(int16_t lineNumber);
// Clears the screen and draws rows 1 to 3.
void DrawMenuHead();
// One row per line from row 4 down, lines 1 to the host's highest line number, while they
// fit above the prompt (14 lines on a 25-line screen, 13 on 24, 12 on 23); a larger board
// lists the lines with someone online and the caller's own, in columns when they are more
// than fit (cut short, with a count, beyond six columns).
// The cursor ends at column 1 of the row below the list.
void ListOnlineLines(int16_t language);
// The rule below the list at the cursor, ending with a line break.
void DrawSeparator();
// The instruction lines on the three rows from four below the prompt's row `row` (the
// cursor's row after the separator).
void DrawInstructions(int16_t language, int16_t row);
