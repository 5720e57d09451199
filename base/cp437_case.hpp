// SPDX-License-Identifier: MIT
// Letter case in code page 437, the door's one character set: A-Z and the accented and Greek
// letters that CP437 has in both cases (Ç ç, Ü ü, É é, Ä ä, Å å, Æ æ, Ö ö, Ñ ñ, Σ σ, Φ φ).
// A letter that CP437 has in one case only stays as it is.
#pragma once

#include <string>
#include <string_view>

// The lower-case form of a CP437 byte; every other byte unchanged.
char FoldCp437Case(char character);
std::string FoldCp437Case(std::string_view text);

// True when the two texts are the same, letters compared without their case.
bool SameCp437TextIgnoringCase(std::string_view left, std::string_view right);
