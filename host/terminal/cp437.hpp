// SPDX-License-Identifier: MIT
// Code page 437 as Unicode: what each byte of the PC text screen shows.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character a CP437 byte shows on a PC screen; 0x00 shows as a blank, 0x01–0x1F
// and 0x7F as their glyphs (☺ … ▼, ⌂).
char32_t Cp437ToUnicode(uint8_t cp437Byte);

// Appends the byte's character to `text` in UTF-8.
void AppendUtf8(std::string& text, uint8_t cp437Byte);
