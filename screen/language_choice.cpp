// SPDX-License-Identifier: MIT
#include "screen/language_choice.hpp"

// A language of 0 gives German here but English in EnglishUnlessGerman, so the two are not
// interchangeable.
const char* GermanUnlessEnglish(int16_t language, const LanguageText& text) {
  return language == 1 ? text.english : text.german;
}

const char* EnglishUnlessGerman(int16_t language, const LanguageText& text) {
  return language == 2 ? text.german : text.english;
}

// Callers must test for nullptr before printing.
const char* InSetLanguageOnly(int16_t language, const LanguageText& text) {
  if (language == 1) return text.english;
  if (language == 2) return text.german;
  return nullptr;
}
