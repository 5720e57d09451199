// SPDX-License-Identifier: MIT
// Case folding of CP437 texts: both cases of every letter CP437 has in both, nothing else.
#include <gtest/gtest.h>

#include "base/cp437_case.hpp"

namespace {

struct SameCase {
  const char* left;
  const char* right;
  bool same;
};

const SameCase SameCases[] = {
    {"Carl Dorn", "CARL dorn", true},
    {"Jos\x82", "JOS\x90", true},                                            // José, JOSÉ
    {"\x80\x81\x84\x86\x91\x94\xA4", "\x87\x9A\x8E\x8F\x92\x99\xA5", true},  // ÇüäåæöÑ, çÜÄÅÆÖñ
    {"\xE4\xE8", "\xE5\xED", true},                                          // ΣΦ, σφ
    {"Jos\x82", "Jose", false},                                              // an accent is no case
    {"\x83", "a", false},       // â has no upper case in CP437, and is not a
    {"Anna", "Anna ", false},   // a blank counts
    {"Bob", "B\x01ob", false},  // so does a control byte
    {"@[`{", "`{@[", false},    // the neighbours of the ASCII letters are no letters
    {"", "", true},
};

TEST(Cp437Case, TextsAreTheSameExactlyWhenTheyDifferOnlyInCase) {
  for (const SameCase& test : SameCases) {
    EXPECT_EQ(SameCp437TextIgnoringCase(test.left, test.right), test.same)
        << test.left << " / " << test.right;
    EXPECT_EQ(SameCp437TextIgnoringCase(test.right, test.left), test.same)
        << test.right << " / " << test.left;
  }
}

TEST(Cp437Case, FoldingChangesOnlyUpperCaseLetters) {
  int changed = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const char character = static_cast<char>(byte);
    const char folded = FoldCp437Case(character);
    EXPECT_EQ(FoldCp437Case(folded), folded) << byte;  // lower case stays
    if (folded != character) ++changed;
  }
  EXPECT_EQ(changed, 26 + 10);
  EXPECT_EQ(FoldCp437Case(std::string_view("M\x9Aller \x8E")), "m\x81ller \x84");
}

}  // namespace
