// SPDX-License-Identifier: MIT
// The wrapping rules on their own: what a scan of a text from its first row tells its visitor,
// each row as it shows and how it ended ('n' newline, 'w' wrapped at a blank with the word
// moved down, 'c' cut without a blank), without a window or a host.
#include "editor/row_scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct Heard {
  std::vector<std::string> rows{""};
  std::string ends;  // one letter per row end
  std::vector<uint32_t> nextFirsts;

  bool rowEnds(const RowScan& scan, const RowBreak& end) {
    if (end.kind == RowEnd::Wrap) {
      // The moved word leaves the row it was typed on.
      std::string& row = rows[scan.row().value()];
      std::string moved = row.substr(row.size() - end.moved.value());
      row.erase(row.size() - end.moved.value());
      rows.push_back(std::move(moved));
    } else {
      rows.emplace_back();
    }
    ends += end.kind == RowEnd::Newline ? 'n' : end.kind == RowEnd::Wrap ? 'w' : 'c';
    nextFirsts.push_back(end.nextFirst.value());
    return true;
  }
  void shows(TextRow row, Column column, char character) {
    std::string& shown = rows.at(row.value());
    if (shown.size() <= column.value()) shown.resize(column.value() + 1u, ' ');
    shown[column.value()] = character;
  }
};

struct ScanCase {
  const char* name;
  const char* text;
  uint16_t width;
  std::vector<std::string> rows;  // as they show, blanks the row keeps included
  const char* ends;
  std::vector<uint32_t> nextFirsts;  // where the cursor may first stand on each next row
};

TEST(RowScan, EachRowEndsAsTheWrappingRulesSay) {
  const ScanCase cases[] = {
      {.name = "a word that does not fit moves down whole",
       .text = "ab cdef",
       .width = 5,
       .rows = {"ab ", "cdef"},
       .ends = "w",
       .nextFirsts = {3}},
      {.name = "a word longer than the row is cut",
       .text = "abcdefg",
       .width = 5,
       .rows = {"abcde", "fg"},
       .ends = "c",
       .nextFirsts = {6}},
      {.name = "a newline ends the row and is kept by it",
       .text = "ab\ncd",
       .width = 5,
       .rows = {"ab", "cd"},
       .ends = "n",
       .nextFirsts = {3}},
      {.name = "the blank a full row ends at is dropped from the next",
       .text = "hello world",
       .width = 5,
       .rows = {"hello", "world"},
       .ends = "c",
       .nextFirsts = {6}},
      {.name = "one blank after a newline is dropped, a second one shows",
       .text = "a\n b\n  c",
       .width = 5,
       .rows = {"a", "b", " c"},
       .ends = "nn",
       .nextFirsts = {2, 5}},
      {.name = "the text's own first blank shows",
       .text = " ab",
       .width = 5,
       .rows = {" ab"},
       .ends = "",
       .nextFirsts = {}},
      {.name = "an empty line is a row of its own",
       .text = "a\n\nb",
       .width = 5,
       .rows = {"a", "", "b"},
       .ends = "nn",
       .nextFirsts = {2, 3}},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    Heard heard;
    RowScan scan(c.text, Column(c.width), TextRow{}, TextOffset{});
    scan.run(RowScan::WholeText, heard);
    EXPECT_EQ(heard.rows, c.rows);
    EXPECT_EQ(heard.ends, c.ends);
    EXPECT_EQ(heard.nextFirsts, c.nextFirsts);
  }
}

TEST(RowScan, AVisitorThatSaysStopEndsTheScanBeforeTheNextRow) {
  struct FirstRowOnly : Heard {
    bool rowEnds(const RowScan&, const RowBreak&) { return false; }
  } heard;
  RowScan scan("ab\ncd\nef", Column(5), TextRow{}, TextOffset{});
  scan.run(RowScan::WholeText, heard);
  EXPECT_EQ(heard.rows, std::vector<std::string>{"ab"});
  EXPECT_EQ(scan.row().value(), 0u);
  EXPECT_EQ(scan.position().value(), 2u);
}

}  // namespace
