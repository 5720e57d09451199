// SPDX-License-Identifier: MIT
#include "base/cp437_case.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// The upper-case letters of CP437 beyond ASCII and their lower-case partners.
struct CasePair {
  uint8_t upper;
  uint8_t lower;
};
constexpr std::array<CasePair, 10> HighCasePairs{{
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
}};

}  // namespace

char FoldCp437Case(char character) {
  const auto byte = static_cast<uint8_t>(character);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte - 'A' + 'a');
  for (const CasePair& pair : HighCasePairs) {
    if (pair.upper == byte) return static_cast<char>(pair.lower);
  }
  return character;
}

std::string FoldCp437Case(std::string_view text) {
  std::string folded(text);
  for (char& character : folded) character = FoldCp437Case(character);
  return folded;
}

bool SameCp437TextIgnoringCase(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, [](char a, char b) { return FoldCp437Case(a) == FoldCp437Case(b); });
}
