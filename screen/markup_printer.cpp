// SPDX-License-Identifier: MIT
#include "screen/markup_printer.hpp"

#include <string_view>

#include "term/host.hpp"

namespace {

// A colour code is a tilde and the four characters behind it, whatever they are.
constexpr size_t CodeLength = 5;

// The attribute that the four characters after a tilde give: their digits, in order, read
// as a decimal number (none gives 0). Values above 255 keep their low byte.
uint8_t CodeAttribute(std::string_view code) {
  uint32_t value = 0;
  for (char character : code) {
    if (character >= '0' && character <= '9') value = value * 10 + static_cast<uint32_t>(character - '0');
  }
  return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

void PrintMarkup(int16_t column, int16_t row, const char* text) {
  const std::string_view markup(text != nullptr ? text : "");
  size_t position = 0;
  int16_t printed = 0;
  while (position < markup.size()) {
    if (markup[position] == '~') {
      HostSetColor(CodeAttribute(markup.substr(position + 1, CodeLength - 1)));
      position += CodeLength;
      if (position >= markup.size()) break;
      // the character right behind a code is printed whatever it is, a tilde included
    }
    HostGotoXY(static_cast<int16_t>(column + printed), row);
    HostPrintf("%c", markup[position]);
    ++printed;
    ++position;
  }
  HostGotoXY(static_cast<int16_t>(column + printed), row);
}
