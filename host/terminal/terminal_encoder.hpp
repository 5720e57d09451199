// SPDX-License-Identifier: MIT
// Turns the host's screen model into the bytes one connected terminal needs: it keeps its
// own image of what that terminal shows and sends only the difference.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal/ansi_sequences.hpp"
#include "host/terminal/screen_model.hpp"

// How a terminal takes characters: CP437 bytes, UTF-8 with each CP437 byte as its glyph, or
// CP437 bytes on an 8-bit terminal of another set (ISO 8859 and the like), which takes
// 0x80-0x9F as controls (0x9B CSI, 0x9D OSC): those cells go as plain letters instead.
enum class TerminalCharset { Cp437, Utf8, Legacy8Bit };

// One per connected terminal (the local tty, the remote caller).
class TerminalEncoder {
 public:
  explicit TerminalEncoder(TerminalCharset charset = TerminalCharset::Cp437, bool telnet = false);

  // The bytes that bring the terminal from what it shows to the model: changed cells in
  // reading order, then the cursor to the model's cursor. Nothing if the model has not
  // changed since the last flush.
  std::string flush(const ScreenModel& model);

  // The terminal's contents are unknown again (a fresh terminal): the next change clears it.
  void forget();

 private:
  using Cell = ScreenModel::Cell;
  using Row = std::array<Cell, ScreenModel::Columns>;

  // What the terminal has: its cursor and attribute (nothing: unknown).
  struct TerminalState {
    CursorPlace cursor;
    std::optional<uint8_t> attribute;
  };

  // One way of drawing part of a row, tried against others: where it leaves the terminal
  // and the bytes it costs.
  struct Attempt {
    TerminalState state;
    Row shown;
    std::string bytes;
  };
  static void KeepCheaper(Attempt& best, Attempt& trial);

  void clearIfCheaper(const ScreenModel& model, std::string& out);
  void scrollIfCheaper(const ScreenModel& model, uint64_t rows, std::string& out);
  void updateRow(const Row& wanted, int row, std::string& out);
  void writeCells(const Row& wanted, int row, int from, int to, TerminalState& state, Row& shown,
                  std::string& out) const;
  void eraseTail(const Row& wanted, int row, int column, TerminalState& state, Row& shown,
                 std::string& out) const;
  void reach(const Row& wanted, int column, int row, TerminalState& state, Row& shown,
             std::string& out) const;
  void writeCell(const Cell& cell, int column, int row, TerminalState& state, Row& shown,
                 std::string& out) const;
  void appendGlyph(uint8_t character, std::string& out) const;

  TerminalCharset charset;
  bool telnet;
  bool screenKnown = false;
  bool repaint = false;  // flush even if the model has not changed
  std::array<Row, ScreenModel::Rows> image{};
  TerminalState terminal;
  uint64_t seenChanges = 0;
  uint64_t seenScrolls = 0;
  uint64_t seenClears = 0;
};
