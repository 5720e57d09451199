// SPDX-License-Identifier: MIT
// The wrapping rules, read in one place: RowScan walks a text row by row from the start of
// one row and tells a visitor where each row ends and which character each row shows at which
// column. The layout builds the row index with it, the rendering fills the row images, and
// the cursor moves find the positions of a row.
#pragma once

#include <cstdint>

// How a row ended.
enum class RowEnd : uint8_t {
  Newline,  // a newline, which the row keeps
  Wrap,     // the row was full: the word after its last blank moved down with the character
  Cut,      // the row was full and had no blank to wrap at: the arriving character goes down
};

// One row's end, as the visitor hears of it.
struct RowBreak {
  uint32_t offset;  // the character that ended the row
  RowEnd kind;
  uint16_t moved;      // Wrap: how many characters moved down, from column width - moved
  uint32_t nextFirst;  // the first cursor position of the next row
};

class RowScan {
 public:
  // Starts at `row`, whose start entry is `entry`. A newline there ends the row above (the
  // entry of an empty row); the scan steps over it.
  RowScan(const char* scannedText, uint16_t rowWidth, uint32_t row, uint32_t entry)
      : text(scannedText), width(rowWidth), currentRow(row), currentEntry(entry), offset(entry) {
    if (row > 0 && text[offset] == '\n') ++offset;
    currentFirst = offset;
  }

  // Scans until the terminator, the offset `limit` or a visitor that says stop. The visitor
  // has `bool rowEnds(const RowScan&, const RowBreak&)`, heard while rows() still names the
  // row that ends (false: stop before the next row begins), and
  // `void shows(uint32_t row, uint16_t column, char character)` for each character a row shows.
  template <class Visitor>
  void run(uint32_t limit, Visitor& visitor) {
    for (; text[offset] != '\0' && offset < limit; ++offset) {
      const char character = text[offset];
      if (character == '\n' || column >= width) {
        if (!breakRow(character, visitor)) return;
      } else {
        if (character == ' ') lastBlank = column;
        if (!dropsBlank(character)) store(character, visitor);
      }
    }
  }

  uint32_t row() const { return currentRow; }
  uint32_t entry() const { return currentEntry; }  // the offset the row's columns count from
  uint32_t first() const { return currentFirst; }  // the row's first cursor position
  uint32_t position() const { return offset; }     // the next character to scan

 private:
  // A blank that opens a row other than row 0 goes, unless a blank stands before it: the
  // blank a row wrapped at, or a single blank after a newline.
  bool dropsBlank(char character) const {
    return character == ' ' && column == 0 && currentRow != 0 && offset > 0 && text[offset - 1] != ' ';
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
    const bool wraps = character != ' ' && character != '\n' && lastBlank != 0;
    const auto moved = static_cast<uint16_t>(wraps ? width - lastBlank - 1 : 0);
    const RowEnd kind = character == '\n' ? RowEnd::Newline : wraps ? RowEnd::Wrap : RowEnd::Cut;
    // A moved word goes down with its trigger; every other character that ends a row stays above.
    const uint32_t nextFirst = wraps ? offset - moved : offset + 1;
    if (!visitor.rowEnds(*this, RowBreak{offset, kind, moved, nextFirst})) return false;
    ++currentRow;
    currentFirst = nextFirst;
    column = moved;
    lastBlank = 0;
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
  uint16_t width;
  uint32_t currentRow;
  uint32_t currentEntry;
  uint32_t offset;
  uint32_t currentFirst = 0;
  uint16_t column = 0;
  uint16_t lastBlank = 0;  // column of the last blank in the row; 0 means none
};
