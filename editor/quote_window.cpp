#include "editor/quote_window.hpp"

namespace {

constexpr uint16_t QuoteColumns = 11;  // a '>' in one of these first columns quotes a row

bool IsQuoted(const char* row, uint16_t width) {
  for (uint16_t column = 0; column < QuoteColumns && column < width && row[column] != '\0'; ++column) {
    if (row[column] == '>') return true;
  }
  return false;
}

}  // namespace

// Sends a colour only when the row's state differs from the colour now active.
void QuoteWindow::switchColor(bool quoted, bool& quoteColorActive) {
  if (quoted && !quoteColorActive) {
    setColor(quoteColor);
    quoteColorActive = true;
  } else if (!quoted && quoteColorActive) {
    setColor(textColor);
    quoteColorActive = false;
  }
}

// A row that turns quoted or unquoted is written whole: its unchanged columns change colour.
void QuoteWindow::writeRows(bool everyRow) {
  bool quoteColorActive = false;
  for (uint16_t row = 0; row < height; ++row) {
    uint16_t first = 0;
    uint16_t last = static_cast<uint16_t>(width - 1);
    const bool quoted = IsQuoted(rowImage[row], width);
    if (!everyRow) {
      if (!changedSpan(row, first, last)) continue;
      if (quoted != IsQuoted(shownRow[row], width)) {
        first = 0;
        last = static_cast<uint16_t>(width - 1);
      }
    }
    switchColor(quoted, quoteColorActive);
    writeRowSpan(row, first, last);
  }
}
