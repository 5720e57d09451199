// SPDX-License-Identifier: MIT
// Any text and key: a found value is one trimmed line, and the same key in another case
// finds the same value.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/bbs/ini_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view key = input.substr(0, split);
  const std::string_view text =
      split == std::string_view::npos ? std::string_view{} : input.substr(split + 1);
  const std::string value = FindIniValue(text, key);
  if (value.find('\n') != std::string::npos) std::abort();
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.back() == '\r')) std::abort();
  std::string upperKey(key);
  for (char& character : upperKey)
    character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
  if (FindIniValue(text, upperKey) != value) std::abort();
  return 0;
}
