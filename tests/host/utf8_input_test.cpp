#include "host/utf8_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cp437.hpp"

namespace {

struct Utf8Case {
  const char* name;
  std::vector<std::string> reads;  // the bytes as they arrive, read by read
  std::string cp437;
};

const Utf8Case Utf8Cases[] = {
    {"AsciiAndControlsPassAsTheyAre", {"ab\x1b[A\r\x08"}, "ab\x1b[A\r\x08"},
    {"GermanLettersBecomeTheirBytes", {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"}, "\x84\x94\x81\xE1"},
    {"BoxDrawingAndBlocks", {"\xE2\x94\x80\xE2\x96\x88"}, "\xC4\xDB"},
    {"NoBreakSpaceIsByteFF", {"\xC2\xA0"}, "\xFF"},
    {"ASequenceSplitAcrossReads", {"x\xC3", "\xA4y"}, "x\x84y"},
    {"ThreeBytesSplitOneByOne", {"\xE2", "\x94", "\x80"}, "\xC4"},
    {"GlyphsOfControlBytesNeverBecomeControls", {"\xE2\x98\xBA\xE2\x8C\x82"}, ""},  // ☺ ⌂
    {"CharactersCp437LacksAreDropped",
     {"a\xE2\x82\xAC"
      "b\xF0\x9F\x98\x80"
      "c"},
     "abc"},  // € 😀
    {"AStrayContinuationIsDropped",
     {"a\x80"
      "b"},
     "ab"},
    {"ASequenceCutShortByAsciiKeepsTheAscii",
     {"\xC3"
      "a"},
     "a"},
    {"AnOverlongFormIsDropped", {"\xC0\xAF\xE0\x80\xAF"}, ""},
    {"LatinOneBytesAloneAreNotUtf8", {"\xE4\xF6"}, ""},
};

class Utf8Input : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Input, GivesTheCp437Bytes) {
  Utf8InputDecoder decoder;
  std::string out;
  for (const std::string& read : GetParam().reads) out += decoder.feed(read);
  EXPECT_EQ(out, GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Input, testing::ValuesIn(Utf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& testCase) {
                           return testCase.param.name;
                         });

TEST(Utf8Input, EveryUpperHalfCharacterComesBackAsItsByte) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(UnicodeToCp437High(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
}

}  // namespace
