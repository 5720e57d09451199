// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_encoder.hpp"

#include <utility>
#include <vector>

#include "host/line/telnet_filter.hpp"
#include "host/terminal/cp437.hpp"

namespace {

using Cell = ScreenModel::Cell;
constexpr int Columns = ScreenModel::Columns;
constexpr int Rows = ScreenModel::Rows;
constexpr int LongestWriteThrough = 3;    // unchanged cells worth rewriting instead of a move
constexpr uint8_t BackgroundBits = 0xF0;  // background and blink: all a blank cell shows
constexpr Cell BlankCell = {' ', 0x07};

// What a CP437 terminal is sent for the glyphs 0x00-0x1F: it would act on the control byte
// itself, so each is shown as the nearest printable character.
constexpr std::array<uint8_t, 32> ControlLookalikes = {
    ' ',  'o', 'o',  '*', '*',  '*', '*',  0xF9,  // blank ☺ ☻ ♥ ♦ ♣ ♠ •
    0xDB, 'o', 0xDB, 'o', '+',  'd', 'd',  '*',   // ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    '>',  '<', 0xB3, '!', 'P',  'S', 0xDC, 0xB3,  // ► ◄ ↕ ‼ ¶ § ▬ ↨
    '^',  'v', '>',  '<', 0xC0, '-', '^',  'v',   // ↑ ↓ → ← ∟ ↔ ▲ ▼
};
constexpr uint8_t DeleteLookalike = '^';  // ⌂
// What an 8-bit terminal of another set is sent for the glyphs 0x80-0x9F, its controls.
constexpr std::array<char, 32> HighControlLookalikes = {
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',  // Ç ü é â ... Ä Å
    'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f',  // É æ Æ ô ... ₧ ƒ
};

bool IsBlank(uint8_t character) { return character == ' ' || character == 0; }

// Whether a terminal showing `shown` shows `wanted`: a blank shows only its background.
bool LooksSame(const Cell& shown, const Cell& wanted) {
  if (IsBlank(shown.character) && IsBlank(wanted.character)) {
    return (shown.attribute & BackgroundBits) == (wanted.attribute & BackgroundBits);
  }
  return shown == wanted;
}

// The attribute to write a cell in: a blank keeps the terminal's foreground where it can.
uint8_t AttributeFor(const Cell& cell, std::optional<uint8_t> terminal) {
  bool sameBackground = terminal && (*terminal & BackgroundBits) == (cell.attribute & BackgroundBits);
  return IsBlank(cell.character) && sameBackground ? *terminal : cell.attribute;
}

// The attribute with the given background and blink that is cheapest to reach.
uint8_t CheapestWithBackground(std::optional<uint8_t> terminal, uint8_t background, uint8_t fallback) {
  uint8_t best = static_cast<uint8_t>(background | (fallback & 0x0F));
  const uint8_t candidates[] = {static_cast<uint8_t>(background | 0x07),
                                static_cast<uint8_t>(background | (terminal.value_or(0x07) & 0x0F))};
  for (uint8_t candidate : candidates) {
    if (SelectGraphicRendition(terminal, candidate).size() < SelectGraphicRendition(terminal, best).size()) {
      best = candidate;
    }
  }
  return best;
}

const std::array<std::string, 256>& Utf8Glyphs() {
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> table;
    for (int byte = 0; byte < 256; ++byte) AppendUtf8(table[byte], static_cast<uint8_t>(byte));
    return table;
  }();
  return glyphs;
}

// The first changed cell of each run of at least MinimumEraseRun blanks of one background.
std::vector<int> EraseCandidates(const std::array<Cell, Columns>& wanted,
                                 const std::array<Cell, Columns>& shown) {
  constexpr int MinimumEraseRun = 3;
  std::vector<int> candidates;
  int column = 1;
  while (column <= Columns) {
    if (!IsBlank(wanted[column - 1].character)) {
      ++column;
      continue;
    }
    uint8_t background = wanted[column - 1].attribute & BackgroundBits;
    int end = column;
    int firstChanged = 0;
    while (end <= Columns && IsBlank(wanted[end - 1].character) &&
           (wanted[end - 1].attribute & BackgroundBits) == background) {
      if (firstChanged == 0 && !LooksSame(shown[end - 1], wanted[end - 1])) firstChanged = end;
      ++end;
    }
    if (firstChanged != 0 && end - column >= MinimumEraseRun) candidates.push_back(firstChanged);
    column = end;
  }
  return candidates;
}

std::array<Cell, Columns> ModelRow(const ScreenModel& model, int row) {
  std::array<Cell, Columns> cells;
  for (int column = 1; column <= Columns; ++column) cells[column - 1] = model.cell(column, row);
  return cells;
}

}  // namespace

TerminalEncoder::TerminalEncoder(TerminalCharset terminalCharset, bool telnetConnection)
    : charset(terminalCharset), telnet(telnetConnection) {}

void TerminalEncoder::forget() {
  screenKnown = false;
  terminal = TerminalState{};
  repaint = true;
}

std::string TerminalEncoder::flush(const ScreenModel& model) {
  if (!repaint && model.changeCount() == seenChanges) return "";
  std::string out;
  if (!screenKnown || model.clearCount() != seenClears) {
    clearIfCheaper(model, out);
  } else if (model.scrollCount() != seenScrolls) {
    scrollIfCheaper(model, model.scrollCount() - seenScrolls, out);
  }
  seenChanges = model.changeCount();
  seenScrolls = model.scrollCount();
  seenClears = model.clearCount();
  repaint = false;
  for (int row = 1; row <= Rows; ++row) updateRow(ModelRow(model, row), row, out);
  int row = model.cursorRow();
  reach(ModelRow(model, row), model.cursorColumn(), row, terminal, image[row - 1], out);
  return telnet ? TelnetEscapeOutput(out) : out;
}

// ---- whole-screen steps -------------------------------------------------------------------

// ESC[2J when the model has fewer cells left to draw on a blank screen than on the image.
void TerminalEncoder::clearIfCheaper(const ScreenModel& model, std::string& out) {
  if (screenKnown) {
    int onImage = 0;
    int onBlank = 0;
    for (int row = 1; row <= Rows; ++row) {
      for (int column = 1; column <= Columns; ++column) {
        const Cell& wanted = model.cell(column, row);
        onImage += !LooksSame(image[row - 1][column - 1], wanted);
        onBlank += !LooksSame(BlankCell, wanted);
      }
    }
    if (onBlank >= onImage) return;
  }
  // ESC[2J blanks in the current background: make it black first.
  uint8_t attribute = CheapestWithBackground(terminal.attribute, 0x00, 0x07);
  out += SelectGraphicRendition(terminal.attribute, attribute);
  out += "\x1b[2J";
  terminal.attribute = attribute;
  terminal.cursor.known = false;  // some terminals home the cursor, others leave it
  for (Row& row : image) row.fill(Cell{' ', attribute});
  screenKnown = true;
}

// Scrolls the terminal with LFs at the bottom row when that leaves fewer cells to draw.
void TerminalEncoder::scrollIfCheaper(const ScreenModel& model, uint64_t rows, std::string& out) {
  if (rows >= static_cast<uint64_t>(Rows)) return;
  int shift = static_cast<int>(rows);
  int asItIs = 0;
  int scrolled = 0;
  for (int row = 1; row <= Rows; ++row) {
    for (int column = 1; column <= Columns; ++column) {
      const Cell& wanted = model.cell(column, row);
      const Cell& moved = row + shift <= Rows ? image[row + shift - 1][column - 1] : BlankCell;
      asItIs += !LooksSame(image[row - 1][column - 1], wanted);
      scrolled += !LooksSame(moved, wanted);
    }
  }
  if (scrolled + shift + 8 >= asItIs) return;
  // The new rows come blank in the current background (or black without erase in colour).
  uint8_t attribute = CheapestWithBackground(terminal.attribute, 0x00, 0x07);
  out += SelectGraphicRendition(terminal.attribute, attribute);
  terminal.attribute = attribute;
  out += CursorMove(terminal.cursor, 1, Rows);
  out.append(static_cast<size_t>(shift), '\n');
  terminal.cursor = {1, Rows, true};
  for (int row = 1; row <= Rows; ++row) {
    if (row + shift <= Rows) {
      image[row - 1] = image[row + shift - 1];
    } else {
      image[row - 1].fill(Cell{' ', attribute});
    }
  }
}

// ---- one row ------------------------------------------------------------------------------

// Draws the cells of a row that differ. Where a run of blanks of one background needs
// drawing, ESC[K from its first changed cell and then drawing what follows the run may be
// shorter: each such place is tried and the shortest bytes win.
void TerminalEncoder::updateRow(const Row& wanted, int row, std::string& out) {
  Row& shown = image[row - 1];
  Attempt best{terminal, shown, {}};
  writeCells(wanted, row, 1, Columns, best.state, best.shown, best.bytes);
  if (best.bytes.empty()) return;
  for (int column : EraseCandidates(wanted, shown)) {
    Attempt trial{terminal, shown, {}};
    writeCells(wanted, row, 1, column - 1, trial.state, trial.shown, trial.bytes);
    eraseTail(wanted, row, column, trial.state, trial.shown, trial.bytes);
    writeCells(wanted, row, column + 1, Columns, trial.state, trial.shown, trial.bytes);
    KeepCheaper(best, trial);
  }
  out += best.bytes;
  terminal = best.state;
  shown = best.shown;
}

void TerminalEncoder::KeepCheaper(Attempt& best, Attempt& trial) {
  if (trial.bytes.size() < best.bytes.size()) std::swap(best, trial);
}

void TerminalEncoder::writeCells(const Row& wanted, int row, int from, int to, TerminalState& state,
                                 Row& shown, std::string& out) const {
  for (int column = from; column <= to; ++column) {
    if (LooksSame(shown[column - 1], wanted[column - 1])) continue;
    reach(wanted, column, row, state, shown, out);
    writeCell(wanted[column - 1], column, row, state, shown, out);
  }
}

void TerminalEncoder::eraseTail(const Row& wanted, int row, int column, TerminalState& state, Row& shown,
                                std::string& out) const {
  reach(wanted, column, row, state, shown, out);
  const Cell& first = wanted[column - 1];
  uint8_t attribute =
      CheapestWithBackground(state.attribute, first.attribute & BackgroundBits, first.attribute);
  out += SelectGraphicRendition(state.attribute, attribute);
  out += "\x1b[K";
  state.attribute = attribute;
  for (int erased = column; erased <= Columns; ++erased) shown[erased - 1] = Cell{' ', attribute};
}

// Takes the cursor to (column, row): by the shortest move, or by a move to a few cells before
// it and rewriting those unchanged cells, whichever is shorter.
void TerminalEncoder::reach(const Row& wanted, int column, int row, TerminalState& state, Row& shown,
                            std::string& out) const {
  Attempt best{state, shown, CursorMove(state.cursor, column, row)};
  best.state.cursor = {column, row, true};
  for (int back = 1; back <= LongestWriteThrough && column - back >= 1; ++back) {
    Attempt trial{state, shown, CursorMove(state.cursor, column - back, row)};
    trial.state.cursor = {column - back, row, true};
    for (int through = column - back; through < column; ++through) {
      writeCell(wanted[through - 1], through, row, trial.state, trial.shown, trial.bytes);
    }
    KeepCheaper(best, trial);
  }
  out += best.bytes;
  state = best.state;
  shown = best.shown;
}

// Writing column 80 may leave the cursor pending a wrap or on the next row, so it is unknown
// afterwards; in the bottom row's column 80 it must not scroll the screen.
void TerminalEncoder::writeCell(const Cell& cell, int column, int row, TerminalState& state, Row& shown,
                                std::string& out) const {
  uint8_t attribute = AttributeFor(cell, state.attribute);
  out += SelectGraphicRendition(state.attribute, attribute);
  state.attribute = attribute;
  shown[column - 1] = Cell{cell.character, attribute};
  bool lastCell = column == Columns && row == Rows;
  if (lastCell && IsBlank(cell.character)) {
    out += "\x1b[K";
    return;
  }
  if (lastCell) out += "\x1b[?7l";  // no automatic wrap for this one character
  appendGlyph(cell.character, out);
  if (lastCell) out += "\x1b[?7h";
  if (column == Columns) {
    state.cursor.known = false;
  } else {
    state.cursor = {column + 1, row, true};
  }
}

void TerminalEncoder::appendGlyph(uint8_t character, std::string& out) const {
  if (charset == TerminalCharset::Utf8) {
    out += Utf8Glyphs()[character];
  } else if (character < 0x20) {
    out += static_cast<char>(ControlLookalikes[character]);
  } else if (charset == TerminalCharset::Legacy8Bit && character >= 0x80 && character < 0xA0) {
    out += HighControlLookalikes[character - 0x80];
  } else {
    out += static_cast<char>(character == 0x7F ? DeleteLookalike : character);
  }
}
