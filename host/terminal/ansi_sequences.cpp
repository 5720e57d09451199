// SPDX-License-Identifier: MIT
#include "host/terminal/ansi_sequences.hpp"

#include <array>

namespace {

// PC colour number (blue in bit 0) to ANSI colour number (red in bit 0).
constexpr std::array<int, 8> AnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t Bold = 0x08;
constexpr uint8_t Blink = 0x80;

std::string Csi(const std::string& parameters, char final) {
  std::string sequence = "\x1b[";
  sequence += parameters;
  sequence += final;
  return sequence;
}

// Parameter text of a count that defaults to 1.
std::string Count(int count) { return count == 1 ? "" : std::to_string(count); }

void AddParameter(std::string& parameters, const std::string& parameter) {
  if (!parameters.empty()) parameters += ';';
  parameters += parameter;
}

std::string Foreground(uint8_t attribute) { return std::to_string(30 + AnsiColor[attribute & 0x07]); }
std::string Background(uint8_t attribute) { return std::to_string(40 + AnsiColor[(attribute >> 4) & 0x07]); }

// The parameters that add `to`'s parts to `from` without a reset.
std::string Additions(uint8_t from, uint8_t to) {
  std::string parameters;
  if ((to & Bold) && !(from & Bold)) AddParameter(parameters, "1");
  if ((to & Blink) && !(from & Blink)) AddParameter(parameters, "5");
  if ((to & 0x07) != (from & 0x07)) AddParameter(parameters, Foreground(to));
  if ((to & 0x70) != (from & 0x70)) AddParameter(parameters, Background(to));
  return parameters;
}

// SGR 0 leaves the terminal's own default colours, which may be anything (black on white on
// many an xterm): both colours are named after it, whatever they are.
std::string WithReset(uint8_t to) {
  std::string parameters = "0";
  if (to & Bold) AddParameter(parameters, "1");
  if (to & Blink) AddParameter(parameters, "5");
  AddParameter(parameters, Foreground(to));
  AddParameter(parameters, Background(to));
  return Csi(parameters, 'm');
}

std::string Shorter(const std::string& first, const std::string& second) {
  return second.size() < first.size() ? second : first;
}

std::string Repeated(char byte, int count) { return std::string(static_cast<size_t>(count), byte); }

std::string Absolute(int column, int row) {
  std::string parameters = row == 1 ? "" : std::to_string(row);
  if (column != 1) {
    parameters += ';';
    parameters += std::to_string(column);
  }
  return Csi(parameters, 'H');
}

// Down by LF only where the move ends in column 1.
std::string Vertical(int rows, bool endsInColumnOne) {
  if (rows == 0) return "";
  if (rows < 0) return Csi(Count(-rows), 'A');
  std::string down = Csi(Count(rows), 'B');
  return endsInColumnOne ? Shorter(down, Repeated('\n', rows)) : down;
}

std::string Horizontal(int columns) {
  if (columns == 0) return "";
  if (columns > 0) return Csi(Count(columns), 'C');
  return Shorter(Repeated('\b', -columns), Csi(Count(-columns), 'D'));
}

// Through column 1: CR, then up or down, then right. LFs are safe here even where a
// connection turns them into CR LF, because the move right starts from column 1 anyway.
std::string ThroughLineStart(const CursorPlace& from, int column, int row) {
  std::string move = "\r";
  move += Vertical(row - from.row, true);
  move += Horizontal(column - 1);
  return move;
}

}  // namespace

std::string SelectGraphicRendition(std::optional<uint8_t> from, uint8_t to) {
  if (from && *from == to) return "";
  bool needsReset = !from || ((*from & Bold) && !(to & Bold)) || ((*from & Blink) && !(to & Blink));
  if (needsReset) return WithReset(to);
  return Shorter(Csi(Additions(*from, to), 'm'), WithReset(to));
}

std::string CursorMove(const CursorPlace& from, int column, int row) {
  if (from.known && from.column == column && from.row == row) return "";
  std::string best = Absolute(column, row);
  if (!from.known) return best;
  best = Shorter(best, Vertical(row - from.row, column == 1) + Horizontal(column - from.column));
  return Shorter(best, ThroughLineStart(from, column, row));
}
