#include "tests/editor/editor_test_support.hpp"

std::vector<std::string> RowImages(const EditWindow& window) {
  std::vector<std::string> rows;
  for (uint16_t row = 0; row < window.height; ++row) rows.emplace_back(window.rowImage[row]);
  return rows;
}

std::vector<uint16_t> RowStarts(const EditWindow& window) {
  return {window.rowStart, window.rowStart + window.lastRow + 3};
}
