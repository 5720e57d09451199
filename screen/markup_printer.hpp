// SPDX-License-Identifier: MIT
// The colour-markup printer: puts one display text on one screen row, switching the
// attribute wherever a colour code ("~031~") stands.
#pragma once

#include <cstdint>

// Prints `text` from (column, row) on, one cursor move per character, without wrapping.
// Afterwards the cursor stands behind the last printed character and the attribute of the
// last colour code is still current.
void PrintMarkup(int16_t column, int16_t row, const char* text);
