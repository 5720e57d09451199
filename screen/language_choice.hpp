// SPDX-License-Identifier: MIT
// Choosing between the English and the German form of a text by the Language setting.
#pragma once

#include <cstdint>

// One text in both of the system's languages.
struct LanguageText {
  const char* english;
  const char* german;
};

// English when `language` is 1, German for every other value: the rule of most texts.
const char* GermanUnlessEnglish(int16_t language, const LanguageText& text);
// German when `language` is 2, English for every other value: the menu's hint line.
const char* EnglishUnlessGerman(int16_t language, const LanguageText& text);
// English for 1, German for 2, and nullptr (no text at all) for every other value: the
// compose screen's Esc hint.
const char* InSetLanguageOnly(int16_t language, const LanguageText& text);
