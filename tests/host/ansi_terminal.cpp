// SPDX-License-Identifier: MIT
#include "tests/host/ansi_terminal.hpp"

#include <algorithm>
#include <map>

#include "host/terminal/cp437.hpp"

namespace {

// Turns a byte stream into the screen an ANSI terminal would show, with cursor and colours.
// receive takes one byte at a time and gathers an escape sequence or a UTF-8 character in pending,
// which outlives the call, so input may be split anywhere. Finished sequences go to sequence,
// characters to print, and both work on the same cursor, attribute and wrapPending. Input it does
// not know is noted in faultText and reading goes on.
constexpr std::array<int, 8> PcColor = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI colour to PC colour

// Finds the field by its index from 0 and returns missing when it is absent or empty: in ";12"
// field 0 is missing and field 1 is 12.
int Parameter(std::string_view parameters, int index, int missing) {
  int current = 0;
  size_t start = 0;
  while (current < index) {
    size_t separator = parameters.find(';', start);
    if (separator == std::string_view::npos) return missing;
    start = separator + 1;
    ++current;
  }
  size_t end = parameters.find(';', start);
  std::string_view text =
      parameters.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (text.empty()) return missing;
  return std::stoi(std::string(text));
}

uint8_t Cp437FromUtf8(const std::string& character) {
  static const std::map<std::string, uint8_t> reverse = [] {
    std::map<std::string, uint8_t> table;
    // Byte 0 is left out because it gives a blank as 0x20 does. Coming last, it would take over
    // the blank's entry.
    for (int byte = 255; byte >= 1; --byte) {
      std::string glyph;
      AppendUtf8(glyph, static_cast<uint8_t>(byte));
      table[glyph] = static_cast<uint8_t>(byte);
    }
    return table;
  }();
  auto found = reverse.find(character);
  return found == reverse.end() ? '?' : found->second;
}

}  // namespace

AnsiTerminal::AnsiTerminal() : AnsiTerminal(Habits{}) {}

AnsiTerminal::AnsiTerminal(Habits terminalHabits) : habits(terminalHabits) {
  // Set before the cells are filled, since they take their colours from it.
  attribute = habits.defaultAttribute;
  for (auto& line : cells) line.fill(ScreenModel::Cell{' ', attribute});
}

void AnsiTerminal::receive(std::string_view bytes) {
  for (char character : bytes) {
    uint8_t byte = static_cast<uint8_t>(character);
    // Checked before UTF-8, which would otherwise take a waiting ESC for the first byte of a
    // character.
    if (!pending.empty() && pending[0] == '\x1b') {
      pending += character;
      if (pending.size() == 2 && byte != '[') {
        faultText += "ESC " + std::string(1, character) + ";";
        pending.clear();
      } else if (pending.size() > 2 && byte >= 0x40 && byte <= 0x7E) {
        // Cuts off ESC, [ and the final byte: "\x1b[5;12H" has 7 bytes, and the 4 from index 2 are
        // "5;12". The size test above keeps the [ itself, which lies within 0x40 to 0x7E, from
        // ending the sequence.
        sequence(std::string_view(pending).substr(2, pending.size() - 3), character);
        pending.clear();
      }
      continue;
    }
    if (habits.utf8 && (byte >= 0x80 || !pending.empty())) {
      pending += character;
      // The first byte tells the length: 0xE2 starts a character of 3 bytes.
      size_t length = (static_cast<uint8_t>(pending[0]) >= 0xF0)   ? 4
                      : (static_cast<uint8_t>(pending[0]) >= 0xE0) ? 3
                                                                   : 2;
      if (pending.size() == length) {
        print(Cp437FromUtf8(pending));
        pending.clear();
      }
      continue;
    }
    switch (byte) {
      case 0x1B:
        pending = character;
        break;
      case '\r':
        cursorColumn = 1;
        wrapPending = false;
        break;
      case '\n':
        lineFeed();
        break;
      case '\b':
        cursorColumn = std::max(1, cursorColumn - 1);
        wrapPending = false;
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          faultText += "control " + std::to_string(byte) + ";";
        } else {
          print(byte);
        }
    }
  }
}

void AnsiTerminal::print(uint8_t character) {
  // The 80th character leaves the cursor in column 80 and the 81st moves it on. A CR in between
  // cancels the wrap, so a full line followed by CR LF moves down one row, not two.
  if (wrapPending) {
    wrapPending = false;
    // Needed because lineFeed returns to column 1 only when lineFeedReturns is set.
    cursorColumn = 1;
    lineFeed();
  }
  cells[cursorRow - 1][cursorColumn - 1] = ScreenModel::Cell{character, attribute};
  if (cursorColumn < 80) {
    ++cursorColumn;
  } else if (autoWrap && habits.wrapAtOnce) {
    cursorColumn = 1;
    lineFeed();
  } else if (autoWrap) {
    wrapPending = true;
  }
}

void AnsiTerminal::lineFeed() {
  wrapPending = false;
  if (habits.lineFeedReturns) cursorColumn = 1;
  if (cursorRow < 25) {
    ++cursorRow;
    return;
  }
  // Moves the rows up from the top, so each is read before it is overwritten.
  std::move(cells.begin() + 1, cells.end(), cells.begin());
  cells[24].fill(ScreenModel::Cell{' ', attribute});
  ++scrolled;
}

void AnsiTerminal::sequence(std::string_view parameters, char final) {
  wrapPending = false;
  // Handled before Parameter is called, because std::stoi throws on "?7".
  if (parameters == "?7" && (final == 'l' || final == 'h')) {
    autoWrap = final == 'h';
    return;
  }
  int count = Parameter(parameters, 0, 1);
  switch (final) {
    case 'H':
      cursorRow = std::clamp(count, 1, 25);
      cursorColumn = std::clamp(Parameter(parameters, 1, 1), 1, 80);
      break;
    case 'A':
      cursorRow = std::max(1, cursorRow - count);
      break;
    case 'B':
      cursorRow = std::min(25, cursorRow + count);
      break;
    case 'C':
      cursorColumn = std::min(80, cursorColumn + count);
      break;
    case 'D':
      cursorColumn = std::max(1, cursorColumn - count);
      break;
    case 'K':
      std::fill(cells[cursorRow - 1].begin() + (cursorColumn - 1), cells[cursorRow - 1].end(),
                ScreenModel::Cell{' ', attribute});
      break;
    case 'J':
      if (parameters != "2") faultText += "ESC[" + std::string(parameters) + "J;";
      for (auto& line : cells) line.fill(ScreenModel::Cell{' ', attribute});
      if (habits.clearHomes) cursorColumn = cursorRow = 1;
      break;
    case 'm':
      selectGraphicRendition(parameters);
      break;
    default:
      faultText += "ESC[" + std::string(parameters) + final + ";";
  }
}

void AnsiTerminal::selectGraphicRendition(std::string_view parameters) {
  for (int index = 0;; ++index) {
    // A missing first parameter counts as 0, so "ESC[m" resets. A later one gives -1, which ends
    // the loop.
    int value = Parameter(parameters, index, index == 0 ? 0 : -1);
    if (value < 0) return;
    if (value == 0) {
      attribute = habits.defaultAttribute;
    } else if (value == 1) {
      attribute |= 0x08;
    } else if (value == 5) {
      attribute |= 0x80;
    } else if (value >= 30 && value <= 37) {
      // 0xF8 keeps blink, background and bold: 31 turns 0x07 into 0x04.
      attribute = static_cast<uint8_t>((attribute & 0xF8) | PcColor[value - 30]);
    } else if (value >= 40 && value <= 47) {
      // 0x8F keeps blink and the foreground with its bold bit: 44 turns 0x0F into 0x1F.
      attribute = static_cast<uint8_t>((attribute & 0x8F) | (PcColor[value - 40] << 4));
    } else {
      faultText += "SGR " + std::to_string(value) + ";";
    }
  }
}
