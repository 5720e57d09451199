// SPDX-License-Identifier: MIT
// The numbers a window's text is measured in, each a type of its own, so that a row is never
// passed where an offset goes, nor a window row where a text row goes:
//   TextOffset  a position in the text (0 is its first character; its length is the end);
//   Column      a distance in the text, in characters: a column counts from its row's start
//               entry, and a row's width is one;
//   TextRow     a row counted from the text's first row (0);
//   WindowRow   a distance in rows: a window row counts from the window's top display row,
//               and the window's height is one.
// An offset and a column, a text row and a window row, are a position and a distance: a
// position moved by a distance is a position, two positions are a distance apart.
// Every value fits 16 bits (a text has at most 65,534 characters, so a row too): a debug
// build checks that wherever one is made; a release build keeps the plain number.
#pragma once

#include <cassert>
#include <compare>
#include <concepts>
#include <cstdint>
#include <utility>

template <class Unit>
class TextUnit {
 public:
  constexpr TextUnit() = default;
  template <std::integral Number>
  constexpr explicit TextUnit(Number number) : amount(static_cast<uint32_t>(number)) {
    assert(std::in_range<uint16_t>(number));
  }

  constexpr uint32_t value() const { return amount; }
  // The one way to 16 bits, for the row index that stores them so: the range was checked
  // when the value was made.
  constexpr uint16_t narrow() const { return static_cast<uint16_t>(amount); }

  constexpr auto operator<=>(const TextUnit&) const = default;
  constexpr TextUnit& operator++() { return *this = TextUnit(amount + 1); }
  constexpr TextUnit& operator--() { return *this = TextUnit(amount - 1); }

 private:
  uint32_t amount = 0;
};

using TextOffset = TextUnit<struct TextOffsetUnit>;
using TextRow = TextUnit<struct TextRowUnit>;
using Column = TextUnit<struct ColumnUnit>;
using WindowRow = TextUnit<struct WindowRowUnit>;

// A distance plus or less a distance of its kind.
template <class Distance>
requires std::same_as<Distance, Column> || std::same_as<Distance, WindowRow>
constexpr Distance operator+(Distance a, Distance b) { return Distance(a.value() + b.value()); }
template <class Distance>
requires std::same_as<Distance, Column> || std::same_as<Distance, WindowRow>
constexpr Distance operator-(Distance a, Distance b) { return Distance(a.value() - b.value()); }

// A position moved by a distance, and the distance between two positions.
constexpr TextOffset operator+(TextOffset offset, Column columns) {
  return TextOffset(offset.value() + columns.value());
}
constexpr TextOffset operator-(TextOffset offset, Column columns) {
  return TextOffset(offset.value() - columns.value());
}
constexpr Column operator-(TextOffset to, TextOffset from) { return Column(to.value() - from.value()); }
constexpr TextRow operator+(TextRow row, WindowRow rows) { return TextRow(row.value() + rows.value()); }
constexpr TextRow operator-(TextRow row, WindowRow rows) { return TextRow(row.value() - rows.value()); }
constexpr WindowRow operator-(TextRow to, TextRow from) { return WindowRow(to.value() - from.value()); }
// The row `rows` above `row`, or row 0 where that would lie above the text.
constexpr TextRow RowAbove(TextRow row, WindowRow rows) {
  return row.value() > rows.value() ? row - rows : TextRow{};
}

constexpr Column OneColumn{1};
constexpr WindowRow OneRow{1};
