// SPDX-License-Identifier: MIT
// Pictures of screen rows for golden-screen tests: text rows as UTF-8 and attribute rows
// through a legend, each row with its trailing blanks cut, rows joined by newlines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"

namespace screen_picture {

inline std::string TrimRight(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

inline std::string Join(const std::vector<std::string>& rows, int firstRow, int lastRow) {
  std::string picture;
  for (int row = firstRow; row <= lastRow; ++row) {
    picture += TrimRight(rows[static_cast<size_t>(row - 1)]);
    picture += '\n';
  }
  return picture;
}

// Rows firstRow..lastRow (1-based) of the screen's text, as UTF-8.
inline std::string Text(const TestHost& host, int firstRow, int lastRow) {
  return Join(host.textRowsUtf8(), firstRow, lastRow);
}

// Rows firstRow..lastRow of the attributes; map the background attribute to ' '.
inline std::string Attributes(const TestHost& host, const std::map<uint8_t, char>& legend, int firstRow,
                              int lastRow) {
  return Join(host.attributeRows(legend), firstRow, lastRow);
}

// A raw-string picture without its first newline (the one right after R"( ).
inline std::string Picture(const char* text) {
  std::string picture(text);
  if (!picture.empty() && picture.front() == '\n') picture.erase(0, 1);
  return picture;
}

}  // namespace screen_picture
