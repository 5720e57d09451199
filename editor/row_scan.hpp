// SPDX-License-Identifier: MIT
// The wrapping rules, read in one place: RowScan walks a text row by row from the start of
// one row and tells a visitor where each row ends and which character each row shows at which
// column. The layout builds the row index with it, the rendering fills the row images, and
// the cursor moves find the positions of a row.
#pragma once

#include <cstdint>

#include "editor/text_units.hpp"

// How a row ended.
enum class RowEnd : uint8_t {
  Newline,  // a newline, which the row keeps
  Wrap,     // the row was full: the word after its last blank moved down with the character
  Cut,      // the row was full and had no blank to wrap at: the arriving character goes down
};

// One row's end, as the visitor hears of it.
struct RowBreak {
  TextOffset offset;  // the character that ended the row
  RowEnd kind{};
  Column moved;          // Wrap: how many characters moved down, from column width - moved
  TextOffset nextFirst;  // the first cursor position of the next row
};

class RowScan {
 public:
  // A limit past the end of every text.
  static constexpr TextOffset WholeText{UINT16_MAX};

  // Starts at `row`, whose start entry is `entry`. A newline there ends the row above (the
  // entry of an empty row); the scan steps over it.
  RowScan(const char* scannedText, Column rowWidth, TextRow row, TextOffset entry)
      : text(scannedText), width(rowWidth), currentRow(row), currentEntry(entry), offset(entry) {
    if (row > TextRow{} && at(offset) == '\n') ++offset;
    currentFirst = offset;
  }

  // Scans until the terminator, the offset `limit` or a visitor that says stop. The visitor
  // has `bool rowEnds(const RowScan&, const RowBreak&)`, heard while rows() still names the
  // row that ends (false: stop before the next row begins), and
  // `void shows(TextRow row, Column column, char character)` for each character a row shows.
  template <class Visitor>
  void run(TextOffset limit, Visitor& visitor) {
    for (; at(offset) != '\0' && offset < limit; ++offset) {
      const char character = at(offset);
      if (character == '\n' || column >= width) {
        if (!breakRow(character, visitor)) return;
      } else {
        if (character == ' ') lastBlank = column;
        if (!dropsBlank(character)) store(character, visitor);
      }
    }
  }

  TextRow row() const { return currentRow; }
  TextOffset entry() const { return currentEntry; }  // the offset the row's columns count from
  TextOffset first() const { return currentFirst; }  // the row's first cursor position
  TextOffset position() const { return offset; }     // the next character to scan

 private:
  char at(TextOffset position) const { return text[position.value()]; }

  // A blank that opens a row other than row 0 goes, unless a blank stands before it: the
  // blank a row wrapped at, or a single blank after a newline.
  bool dropsBlank(char character) const {
    return character == ' ' && column == Column{} && currentRow != TextRow{} && offset > TextOffset{} &&
           at(offset - OneColumn) != ' ';
  }

  template <class Visitor>
  void store(char character, Visitor& visitor) {
    currentEntry = offset - column;
    visitor.shows(currentRow, column, character);
    ++column;
  }

  // The row ends at a newline or at a character that arrives in a full row; the next begins.
  template <class Visitor>
  bool breakRow(char character, Visitor& visitor) {
    const bool wraps = character != ' ' && character != '\n' && lastBlank != Column{};
    const Column moved = wraps ? width - lastBlank - OneColumn : Column{};
    const RowEnd kind = character == '\n' ? RowEnd::Newline : wraps ? RowEnd::Wrap : RowEnd::Cut;
    // A moved word goes down with its trigger; every other character that ends a row stays above.
    const TextOffset nextFirst = wraps ? offset - moved : offset + OneColumn;
    if (!visitor.rowEnds(*this, RowBreak{offset, kind, moved, nextFirst})) return false;
    ++currentRow;
    currentFirst = nextFirst;
    column = moved;
    lastBlank = Column{};
    if (character == '\n' || dropsBlank(character)) {
      // A row opened by a newline or a dropped blank starts there until a character of its own
      // arrives, so that every row has a start.
      currentEntry = offset;
    } else {
      store(character, visitor);
    }
    return true;
  }

  const char* text;
  Column width;
  TextRow currentRow;
  TextOffset currentEntry;
  TextOffset offset;
  TextOffset currentFirst;
  Column column;
  Column lastBlank;  // column of the last blank in the row; 0 means none
};
