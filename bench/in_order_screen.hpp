// SPDX-License-Identifier: MIT
// The yardstick of a screen: its changed cells written once, in reading order, with one
// cursor move per row and a colour change only where the attribute changes; each character
// costs what it takes in the terminal's charset.
#pragma once

#include <cstddef>

#include "host/terminal/screen_model.hpp"
#include "host/terminal/terminal_encoder.hpp"

// The whole screen onto a cleared terminal (ESC[2J included).
size_t InOrderScreenBytes(const ScreenModel& screen, TerminalCharset charset);

// What differs between two screens: each row from its first to its last changed cell.
size_t InOrderChangeBytes(const ScreenModel& before, const ScreenModel& after, TerminalCharset charset);
