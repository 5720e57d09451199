// SPDX-License-Identifier: MIT
// Random texts against a plain model of the wrapping rules, and the properties every
// layout must keep.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/row_layout.hpp"
#include "editor/window_text.hpp"
#include "editor/window_view.hpp"

namespace {

// The wrapping rules written plainly, row by row, as strings.
std::vector<std::string> ModelRows(const std::string& text, size_t width) {
  std::vector<std::string> rows(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char character = text[i];
    if (character == '\n') {
      rows.emplace_back();
      continue;
    }
    std::string& row = rows.back();
    if (row.size() == width) {
      size_t lastBlank = row.rfind(' ');
      std::string moved;
      // A word cut by the edge moves down whole: at width 5, "ab cd" followed by e becomes "ab "
      // and "cd", and e joins the latter. A blank in column 0 is no break, as only that blank
      // would stay above.
      if (character != ' ' && lastBlank != std::string::npos && lastBlank > 0) {
        moved = row.substr(lastBlank + 1);
        row.erase(lastBlank + 1);
      }
      // push_back may move the rows in memory, so row must not be used after it; the lines below
      // ask for rows.back() again.
      rows.push_back(moved);
    }
    bool opensRow = rows.back().empty() && rows.size() > 1;
    // A blank that opens a row is dropped unless the character before it was a blank too: in "ab\n
    // cd" the first goes and the second stays, giving " cd".
    if (character == ' ' && opensRow && i > 0 && text[i - 1] != ' ') continue;
    rows.back().push_back(character);
  }
  for (std::string& row : rows) row.resize(width, ' ');
  return rows;
}

std::string RandomText(std::mt19937& random) {
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> kind(0, 99);
  std::string text;
  int wanted = length(random);
  while (static_cast<int>(text.size()) < wanted) {
    int roll = kind(random);
    if (roll < 15) {
      text += ' ';
    } else if (roll < 20) {
      text += "  ";
    } else if (roll < 27) {
      text += '\n';
    } else if (roll < 30) {
      // roll is 27 to 29 here, so the word has 28 to 30 letters and the text may pass the wanted
      // length.
      text += std::string(1 + roll % 90, 'L');  // a long word
    } else {
      text += static_cast<char>('a' + roll % 26);
    }
  }
  return text;
}

std::string WithoutBlanksAndNewlines(const std::string& text) {
  std::string kept;
  for (char character : text) {
    if (character != ' ' && character != '\n') kept += character;
  }
  return kept;
}

// The text, its layout and the rendered rows on their own: no window, no host.
TEST(RowLayoutProperty, RandomTextsWrapAsTheRulesSayAtEveryWidth) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 250; ++round) {
    std::string text = RandomText(random);
    // The step runs from 1 to 7 with the round: round 0 tries all 80 widths, round 6 only 1, 8, 15
    // and so on.
    for (uint16_t width = 1; width <= 80; width += (round % 7) + 1) {
      SCOPED_TRACE("width " + std::to_string(width) + " text \"" + text + "\"");
      WindowText laidOut;
      ASSERT_TRUE(laidOut.create(text.c_str()));
      // The modulus size + 1 lets the cursor stand at the end of the text too, and is not zero for
      // an empty text.
      ASSERT_TRUE(laidOut.setCursor(TextOffset(random() % (text.size() + 1))));
      // Tall enough to show every row of the text; an index that has to grow.
      const auto height = static_cast<int16_t>(2 * text.size() + 4);
      RowLayout layout;
      ASSERT_TRUE(layout.createIndex(16));
      layout.setSize(Column(width), WindowRow(height));
      layout.setScrollValuesFromHeight();
      layout.layout(laidOut);
      TerminalOutput output;
      WindowView view(output);
      ASSERT_TRUE(view.place(1, 1, static_cast<int16_t>(width), height));
      view.render(layout, laidOut);
      ASSERT_EQ(layout.invariantViolation(laidOut), "");
      ASSERT_EQ(view.invariantViolation(), "");
      ASSERT_EQ(layout.topRowStart().value(), 0);

      std::vector<std::string> rows;
      for (WindowRow row; row < view.height(); ++row) rows.emplace_back(view.rowImage(row));
      std::vector<std::string> model = ModelRows(text, width);
      ASSERT_LE(model.size(), rows.size());
      ASSERT_EQ(layout.lastRow().value() + 1u, model.size());
      std::string shown;
      for (size_t row = 0; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), width);
        ASSERT_EQ(rows[row], row < model.size() ? model[row] : std::string(width, ' ')) << "row " << row;
        shown += rows[row];
        // Each row shows the text from its start on.
        std::string content = rows[row].substr(0, rows[row].find_last_not_of(' ') + 1);
        // Blank rows are left out because their start may be the newline or dropped blank before
        // them; rows past the last have no start.
        if (row <= layout.lastRow().value() && !content.empty()) {
          ASSERT_EQ(text.compare(layout.rowStart(TextRow(row)).value(), content.size(), content), 0)
              << "row " << row;
        }
      }
      // Wrapping may drop or add blanks, but each other character has to appear once and in order.
      ASSERT_EQ(WithoutBlanksAndNewlines(shown), WithoutBlanksAndNewlines(text));
    }
  }
}

}  // namespace
