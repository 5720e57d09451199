// SPDX-License-Identifier: MIT
// The prompt for the number of the line to write to.
#pragma once

#include <cstdint>

// The entry that stands for "leave": an empty entry, or 998 typed.
constexpr int16_t LeaveChoice = 998;
// The entry that stands for "all lines".
constexpr int16_t AllLinesChoice = 999;

// Asks at column 1 of the row below the prompt position (column, row), where the text's
// leading line break takes it, and reads up to three digits in white on blue; returns the
// number entered, or LeaveChoice for an empty entry.
int16_t PromptLineNumber(int16_t language, int16_t column, int16_t row);
