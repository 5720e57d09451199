// SPDX-License-Identifier: MIT
// Random texts against a plain model of the wrapping rules, and the properties every
// layout must keep.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/editor/editor_test_support.hpp"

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
      if (character != ' ' && lastBlank != std::string::npos && lastBlank > 0) {
        moved = row.substr(lastBlank + 1);
        row.erase(lastBlank + 1);
      }
      rows.push_back(moved);
    }
    bool opensRow = rows.back().empty() && rows.size() > 1;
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

TEST(RowLayoutProperty, RandomTextsWrapAsTheRulesSayAtEveryWidth) {
  TestHost host;
  std::mt19937 random(20261222);
  for (int round = 0; round < 250; ++round) {
    std::string text = RandomText(random);
    for (uint16_t width = 1; width <= 80; width += (round % 7) + 1) {
      SCOPED_TRACE("width " + std::to_string(width) + " text \"" + text + "\"");
      // Tall enough to show every row of the text.
      auto bottom = static_cast<int16_t>(2 * text.size() + 4);
      EditWindow window(1, 1, static_cast<int16_t>(width), bottom, text.c_str());
      window.setCursor(TextOffset(random() % (text.size() + 1)));
      window.renderRows();
      ASSERT_EQ(window.invariantViolation(), "");
      ASSERT_EQ(window.rows().topRowStart().value(), 0);

      std::vector<std::string> rows = RowImages(window);
      std::vector<std::string> model = ModelRows(text, width);
      ASSERT_LE(model.size(), rows.size());
      ASSERT_EQ(window.rows().lastRow().value() + 1u, model.size());
      std::string shown;
      for (size_t row = 0; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), width);
        ASSERT_EQ(rows[row], row < model.size() ? model[row] : std::string(width, ' ')) << "row " << row;
        shown += rows[row];
        // Each row shows the text from its start on.
        std::string content = rows[row].substr(0, rows[row].find_last_not_of(' ') + 1);
        if (row <= window.rows().lastRow().value() && !content.empty()) {
          ASSERT_EQ(text.compare(window.rows().entry(row).value(), content.size(), content), 0)
              << "row " << row;
        }
      }
      ASSERT_EQ(WithoutBlanksAndNewlines(shown), WithoutBlanksAndNewlines(text));
    }
  }
}

}  // namespace
