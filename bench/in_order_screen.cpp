#include "bench/in_order_screen.hpp"

#include <optional>
#include <string>

#include "host/ansi_sequences.hpp"

namespace {

bool BlankOnBlack(const ScreenModel::Cell& cell) {
  return (cell.character == ' ' || cell.character == 0) && (cell.attribute & 0xF0) == 0;
}

}  // namespace

size_t InOrderScreenBytes(const ScreenModel& screen) {
  std::optional<uint8_t> attribute = 0x07;
  size_t bytes = std::string("\x1b[0m\x1b[2J").size();
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    int first = 1;
    int last = ScreenModel::Columns;
    while (first <= last && BlankOnBlack(screen.cell(first, row))) ++first;
    while (last >= first && BlankOnBlack(screen.cell(last, row))) --last;
    if (first > last) continue;
    bytes += CursorMove(CursorPlace{}, first, row).size();
    for (int column = first; column <= last; ++column) {
      const ScreenModel::Cell& cell = screen.cell(column, row);
      bool blank = cell.character == ' ' || cell.character == 0;
      bool keeps = blank && attribute && (*attribute & 0xF0) == (cell.attribute & 0xF0);
      if (!keeps) {
        bytes += SelectGraphicRendition(attribute, cell.attribute).size();
        attribute = cell.attribute;
      }
      bytes += 1;
    }
  }
  return bytes;
}
