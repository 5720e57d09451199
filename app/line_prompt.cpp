// SPDX-License-Identifier: MIT
#include "app/line_prompt.hpp"

#include <array>

#include "app/settings.hpp"
#include "screen/language_choice.hpp"
#include "term/host.hpp"

namespace {

// Both texts are 36 columns, so the entry field starts at column 37.
const LanguageText Prompt = {
    "\nPlease Enter Linenumber to write..: ",
    "\nAn welche Line willst Du schreiben: ",
};

// Three digits are enough for 998 and 999; the entry buffer adds one byte for the terminator.
constexpr int16_t EntryLength = 3;
constexpr int16_t DigitsOnly = 3;
constexpr uint8_t PromptColor = 0x0F;
constexpr uint8_t EntryColor = 0x1F;

}  // namespace

int16_t PromptLineNumber(int16_t language, int16_t column, int16_t row) {
  HostSetColor(PromptColor);
  HostGotoXY(column, row);
  HostPrintf("%s", GermanUnlessEnglish(language, Prompt));
  HostSetColor(EntryColor);
  std::array<char, EntryLength + 1> entry{};
  HostInput(entry.data(), EntryLength, DigitsOnly);
  entry.back() = '\0';
  // Tested before converting: DecimalValue gives 0 for an empty text, which IsValidLineChoice
  // refuses, so Enter alone would count as a wrong entry instead of leaving.
  if (entry[0] == '\0') return LeaveChoice;
  return DecimalValue(entry.data());
}
