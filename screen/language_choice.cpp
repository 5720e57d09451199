#include "screen/language_choice.hpp"

const char* ByLanguageOneTest(int16_t language, const LanguageText& text) {
  return language == 1 ? text.english : text.german;
}

const char* ByLanguageTwoTest(int16_t language, const LanguageText& text) {
  return language == 2 ? text.german : text.english;
}

const char* ByStrictTest(int16_t language, const LanguageText& text) {
  if (language == 1) return text.english;
  if (language == 2) return text.german;
  return nullptr;
}
