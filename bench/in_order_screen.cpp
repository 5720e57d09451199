// SPDX-License-Identifier: MIT
#include "bench/in_order_screen.hpp"

#include <optional>
#include <string>

#include "host/terminal/ansi_sequences.hpp"
#include "host/terminal/cp437.hpp"

namespace {

// Counts the bytes that a plain drawing row by row would take, without producing the whole output.
// Both entry points pass the rows from top to bottom to RowBytes, which skips equal cells at the
// two ends and adds up the cursor move, colour changes and characters between them. The attribute
// in force carries over from row to row, and a whole screen is counted as its difference from a
// blank one.
bool IsBlank(const ScreenModel::Cell& cell) { return cell.character == ' ' || cell.character == 0; }

// A blank shows only its background and blink.
bool LooksSame(const ScreenModel::Cell& first, const ScreenModel::Cell& second) {
  // Blanks with 0x07 and 0x0F look the same; with 0x07 and 0x17 they do not.
  if (IsBlank(first) && IsBlank(second)) return (first.attribute & 0xF0) == (second.attribute & 0xF0);
  return first == second;
}

size_t CharacterBytes(uint8_t character, TerminalCharset charset) {
  if (charset == TerminalCharset::Cp437) return 1;
  std::string glyph;
  AppendUtf8(glyph, character);
  return glyph.size();
}

size_t RowBytes(const ScreenModel& before, const ScreenModel& after, int row,
                std::optional<uint8_t>& attribute, TerminalCharset charset) {
  int first = 1;
  int last = ScreenModel::Columns;
  while (first <= last && LooksSame(before.cell(first, row), after.cell(first, row))) ++first;
  while (last >= first && LooksSame(before.cell(last, row), after.cell(last, row))) --last;
  if (first > last) return 0;
  // The same default place is passed for each row, so the cost does not depend on where the
  // previous row ended.
  size_t bytes = CursorMove(CursorPlace{}, first, row).size();
  // Unchanged cells in between count too: changes in columns 10 and 20 alone cost eleven
  // characters.
  for (int column = first; column <= last; ++column) {
    const ScreenModel::Cell& cell = after.cell(column, row);
    // With 0x17 in force a blank of 0x1F needs no colour change, and 0x17 stays in force for the
    // next cell.
    bool keeps = IsBlank(cell) && attribute && (*attribute & 0xF0) == (cell.attribute & 0xF0);
    if (!keeps) {
      bytes += SelectGraphicRendition(attribute, cell.attribute).size();
      attribute = cell.attribute;
    }
    bytes += CharacterBytes(cell.character, charset);
  }
  return bytes;
}

}  // namespace

size_t InOrderScreenBytes(const ScreenModel& screen, TerminalCharset charset) {
  static const ScreenModel blank;
  // The attribute assumed after the reset that is counted below.
  std::optional<uint8_t> attribute = 0x07;
  size_t bytes = std::string("\x1b[0m\x1b[2J").size();
  for (int row = 1; row <= ScreenModel::Rows; ++row)
    bytes += RowBytes(blank, screen, row, attribute, charset);
  return bytes;
}

size_t InOrderChangeBytes(const ScreenModel& before, const ScreenModel& after, TerminalCharset charset) {
  // Left empty because the colour in force is unknown, so the first cell written always selects
  // its own.
  std::optional<uint8_t> attribute;
  size_t bytes = 0;
  for (int row = 1; row <= ScreenModel::Rows; ++row)
    bytes += RowBytes(before, after, row, attribute, charset);
  return bytes;
}
