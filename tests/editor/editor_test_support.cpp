// SPDX-License-Identifier: MIT
#include "tests/editor/editor_test_support.hpp"

std::vector<std::string> RowImages(const EditWindow& window) {
  std::vector<std::string> rows;
  for (uint16_t row = 0; row < window.view().height(); ++row) rows.emplace_back(window.view().rowImage(row));
  return rows;
}

std::vector<uint16_t> RowStarts(const EditWindow& window) {
  std::vector<uint16_t> starts;
  for (uint32_t row = 0; row < window.rows().lastRow() + 3u; ++row)
    starts.push_back(window.rows().rowStart(row));
  return starts;
}
