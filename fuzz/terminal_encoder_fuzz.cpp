// SPDX-License-Identifier: MIT
// Any sequence of screen changes, flushed at any points: a terminal fed with the encoder's
// bytes shows the screen model, in both charsets and whether it wraps at once or later.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/terminal/terminal_encoder.hpp"
#include "tests/host/ansi_terminal.hpp"

namespace {

bool Shows(const AnsiTerminal& terminal, const ScreenModel& model) {
  if (!terminal.faults().empty()) return false;
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      const ScreenModel::Cell shown = terminal.cell(column, row);
      const ScreenModel::Cell wanted = model.cell(column, row);
      const bool blanks = shown.character == ' ' && (wanted.character == ' ' || wanted.character == 0);
      if (blanks ? (shown.attribute & 0xF0) != (wanted.attribute & 0xF0) : !(shown == wanted)) return false;
    }
  }
  return terminal.column() == model.cursorColumn() && terminal.row() == model.cursorRow();
}

// One pair of input bytes: an operation and its argument.
void Apply(ScreenModel& model, uint8_t operation, uint8_t argument, bool glyphsAsThey) {
  switch (operation % 8) {
    case 0:
      model.gotoXY(argument % 82, argument / 8);
      break;
    case 1:
      model.setAttribute(argument);
      break;
    case 2:
      model.clearToEndOfLine();
      break;
    case 3:
      model.putByte(argument % 16 == 0 ? 0x0C : '\n');
      break;
    default:
      // A CP437 terminal is sent lookalikes for the control glyphs, so they are left out there.
      model.putByte(glyphsAsThey || (argument >= 0x20 && argument != 0x7F) ? argument : '#');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const bool utf8 : {false, true}) {
    ScreenModel model;
    TerminalEncoder encoder(utf8 ? TerminalCharset::Utf8 : TerminalCharset::Cp437);
    AnsiTerminal::Habits habits;
    habits.utf8 = utf8;
    habits.wrapAtOnce = utf8;
    AnsiTerminal terminal(habits);
    for (size_t index = 0; index + 1 < size; index += 2) {
      Apply(model, data[index], data[index + 1], utf8);
      if (data[index] & 0x80) {
        terminal.receive(encoder.flush(model));
        if (!Shows(terminal, model)) std::abort();
      }
    }
    terminal.receive(encoder.flush(model));
    if (!Shows(terminal, model)) std::abort();
  }
  return 0;
}
