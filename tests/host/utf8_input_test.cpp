// SPDX-License-Identifier: MIT
#include "host/line/utf8_input.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/terminal/cp437.hpp"

namespace {

using namespace std::chrono_literals;

// A moment of the line, counted from the start of the host's clock.
constexpr HostTime At(std::chrono::milliseconds since) { return HostTime(since); }

// Input and expected output for two suites that treat unusable bytes in opposite ways:
// Utf8InputDecoder drops them, while Cp437LineInput passes them on unchanged.
struct Utf8Case {
  const char* name;
  std::vector<std::string> reads;  // the bytes as they arrive, read by read
  std::string cp437;
};

// The smiley has the byte 0x01 in CP437, so converting it would turn text into a control key. The
// overlong forms C0 AF and E0 80 AF both spell a slash in a way UTF-8 forbids.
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
  // One decoder serves all reads of a case, because it has to remember an unfinished sequence: C3
  // ends the first read, A4 begins the next, and together they give 0x84.
  for (const std::string& read : GetParam().reads) out += decoder.feed(read);
  EXPECT_EQ(out, GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Input, testing::ValuesIn(Utf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& testCase) {
                           return testCase.param.name;
                         });

// A name or a city given on a command line: what CP437 lacks, and every broken sequence, is '?'.
TEST(Utf8ToCp437, AWholeTextKeepsAPlaceForWhatItLoses) {
  const std::pair<std::string, std::string> cases[] = {
      {"Zo\xC3\xAB \xC3\x9Cnal, K\xC3\xB6ln", "Zo\x89 \x9Anal, K\x94ln"},
      {"ab\x1b[A\r", "ab\x1b[A\r"},
      {"\xE2\x94\x80\xC2\xA0", "\xC4\xFF"},
      {"a\xE2\x82\xAC"
       "b\xF0\x9F\x98\x80"
       "c",
       "a?b?c"},                           // € 😀
      {"\xE2\x98\xBA\xE2\x8C\x82", "??"},  // ☺ ⌂ never become controls
      {"a\x80"
       "b",
       "a?b"},
      {"\xC3"
       "a",
       "?a"},
      {"\xC0\xAF\xE0\x80\xAF", "??"},
      {"\xE4\xF6", "??"},  // Latin-1, not UTF-8
      {"Zo\xC3", "Zo?"},
  };
  for (const auto& [text, cp437] : cases) EXPECT_EQ(Utf8ToCp437(text), cp437) << text;
}

// A CP437 line: UTF-8 of a character CP437 has becomes its byte, everything else is CP437.
const Utf8Case Cp437LineCases[] = {
    {"AsciiAndControlsPassAsTheyAre", {"ab\x1b[A\r\x08\x7f"}, "ab\x1b[A\r\x08\x7f"},
    {"Utf8LettersBecomeTheirBytes", {"Caf\xC3\xA9 \xC3\xBC"}, "Caf\x82 \x81"},
    {"Utf8BoxDrawing", {"\xE2\x94\x80\xE2\x96\x88"}, "\xC4\xDB"},
    {"ASequenceSplitAcrossReads", {"x\xE2\x94", "\x80y"}, "x\xC4y"},
    {"Cp437LettersStayAsTheyAre", {"J\x94rg \x81\xE1"}, "J\x94rg \x81\xE1"},
    {"Cp437BoxLineStaysAsItIs", {"\xC4\xC4\xC4", "\xDA\xBF"}, "\xC4\xC4\xC4\xDA\xBF"},
    {"ALeadByteBeforeAsciiIsCp437",
     {"\xC3"
      "a"},
     "\xC3"
     "a"},
    {"ACharacterCp437LacksStaysAsItsBytes", {"\xE2\x82\xAC"}, "\xE2\x82\xAC"},  // €
    {"AnOverlongFormStaysAsItsBytes", {"\xE0\x80\xAF"}, "\xE0\x80\xAF"},
    {"GlyphsOfControlBytesNeverBecomeControls", {"\xE2\x98\xBA"}, "\xE2\x98\xBA"},  // ☺
};

class Cp437Line : public testing::TestWithParam<Utf8Case> {};

TEST_P(Cp437Line, GivesTheCp437Bytes) {
  Cp437LineInput input;
  std::string out;
  // All reads arrive at the same moment, so the wait cannot separate the parts of a split
  // sequence.
  for (const std::string& read : GetParam().reads) out += input.feed(read, At(0ms));
  // A last byte such as the E1 in one of the cases could begin a sequence, so it may be held until
  // the wait is over. Without this call it would be missing from the output.
  out += input.release(At(Cp437LineInput::Wait));
  EXPECT_FALSE(input.holding());
  EXPECT_EQ(out, GetParam().cp437);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp437Line, testing::ValuesIn(Cp437LineCases),
                         [](const testing::TestParamInfo<Utf8Case>& testCase) {
                           // Both tables use some of the same names, which works because the
                           // suite's name is part of the full test name.
                           return testCase.param.name;
                         });

// A CP437 caller's lone box character that could start a sequence shows once the wait is over.
TEST(Cp437Line, AHeldLeadByteIsReleasedAfterTheWait) {
  Cp437LineInput input;
  EXPECT_EQ(input.feed("\xC3", At(100ms)), "");
  EXPECT_TRUE(input.holding());
  // The wait counts from the arrival at 100 ms, and its last millisecond still belongs to it.
  EXPECT_EQ(input.release(At(100ms + Cp437LineInput::Wait - 1ms)), "");
  EXPECT_EQ(input.release(At(100ms + Cp437LineInput::Wait)), "\xC3");
  EXPECT_EQ(input.feed("\xC3", At(200ms)), "");
  // Feed itself notices that the wait has passed and gives up C3 before taking A9. Had the two
  // been joined, the result would be the single byte 0x82.
  EXPECT_EQ(input.feed("\xA9", At(300ms)), "\xC3\xA9") << "a continuation long after is no sequence";
}

TEST(Utf8Input, EveryUpperHalfCharacterComesBackAsItsByte) {
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would never
  // end.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    // The round trip holds only if no two of these 128 bytes share a Unicode character.
    EXPECT_EQ(UnicodeToCp437High(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
}

}  // namespace
