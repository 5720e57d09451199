// SPDX-License-Identifier: MIT
#include "tests/editor/editor_test_support.hpp"

std::vector<std::string> RowImages(const EditWindow& window) {
  std::vector<std::string> rows;
  for (WindowRow row; row < window.view().height(); ++row) rows.emplace_back(window.view().rowImage(row));
  return rows;
}

std::vector<uint32_t> RowStarts(const EditWindow& window) {
  std::vector<uint32_t> starts;
  // The bound takes in the two entries after the last row, which hold the NoRow marker, so a text
  // of one row gives three entries.
  for (size_t index = 0; index < window.rows().lastRow().value() + 3u; ++index)
    starts.push_back(window.rows().entry(index).value());
  return starts;
}
