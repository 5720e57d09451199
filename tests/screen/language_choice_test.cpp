// SPDX-License-Identifier: MIT
#include "screen/language_choice.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts one pair of texts, English first, through three ways of choosing by language number. They
// agree for 1 and 2; for 0, 3 and -1 GermanUnlessEnglish gives the German text,
// EnglishUnlessGerman the English one and InSetLanguageOnly none.
const LanguageText Greeting = {"Hello", "Hallo"};

struct LanguageCase {
  int16_t language;
  const char* byLanguageOne;
  const char* byLanguageTwo;
  const char* byStrict;  // nullptr: no text at all
};

TEST(LanguageChoice, ThreeTestsAgreeOnlyForOneAndTwo) {
  const LanguageCase cases[] = {
      {1, "Hello", "Hello", "Hello"}, {2, "Hallo", "Hallo", "Hallo"},  {0, "Hallo", "Hello", nullptr},
      {3, "Hallo", "Hello", nullptr}, {-1, "Hallo", "Hello", nullptr},
  };
  for (const LanguageCase& languageCase : cases) {
    SCOPED_TRACE(languageCase.language);
    EXPECT_STREQ(GermanUnlessEnglish(languageCase.language, Greeting), languageCase.byLanguageOne);
    EXPECT_STREQ(EnglishUnlessGerman(languageCase.language, Greeting), languageCase.byLanguageTwo);
    if (languageCase.byStrict == nullptr) {
      // No text means a null pointer, not an empty string, so a caller has to test for it.
      EXPECT_EQ(InSetLanguageOnly(languageCase.language, Greeting), nullptr);
    } else {
      EXPECT_STREQ(InSetLanguageOnly(languageCase.language, Greeting), languageCase.byStrict);
    }
  }
}

}  // namespace
