// SPDX-License-Identifier: MIT
// Replacing listed words while the caller types, and reading the list file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/message_window.hpp"
#include "editor/window_memory.hpp"
#include "host/testing/test_host.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// Drives a MessageWindow with key codes and compares its text with what the listed words should
// turn into, then checks how a list file becomes pairs of word and replacement. The typing and
// reading cases are tables run as parameterized tests, and the tests after them load lists by hand
// to see what a refused load leaves behind. Each test writes its list into a scratch directory and
// loads it from there before sending keys. loadReplacements answers 0 when it took a list and 1
// when it did not.
constexpr int16_t Top = 2;
constexpr int16_t Bottom = 10;

// Ends every line with CR LF, the last one too, so an empty string is a line of its own: {"um",
// ""} gives "um\r\n\r\n", a word with an empty replacement.
std::string ListOf(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file;
}

// Runs through the alphabet again and again, so a shifted cut shows up as different letters:
// Letters(50).substr(39) is "nopqrstuvwx", starting at 39 % 26 = 13.
std::string Letters(int count) {
  std::string letters;
  for (int i = 0; i < count; ++i) letters += static_cast<char>('a' + i % 26);
  return letters;
}

// Not derived from testing::Test, so that it can stand beside TestWithParam as well as plain Test
// without bringing in a second Test base.
class ReplacementFixture {
 protected:
  // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, and the
  // calling test goes on.
  void loadList(MessageWindow& window, const std::string& contents) {
    WriteBytes(listPath, contents);
    ASSERT_EQ(window.loadReplacements(listPath.c_str()), 0);
  }

  TestHost host;
  ScratchDirectory directory;
  // Initialised from directory, so it has to stay declared after it.
  std::string listPath = directory.path("VELDRIN.LST");
};

struct TypingCase {
  const char* name;
  std::vector<std::string> list;
  std::string before;  // the text the window starts with, the cursor at its end
  bool overwrite;
  std::vector<uint16_t> keys;
  std::string after;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TypingCase.
// Without it a failure would print the bytes of the struct.
void PrintTo(const TypingCase& testCase, std::ostream* out) { *out << testCase.name; }

// The loop variable is unsigned so that a byte from 0x80 up keeps its value: a signed 0x82 would
// widen to 0xFF82.
std::vector<uint16_t> Typed(const std::string& characters) {
  std::vector<uint16_t> keys;
  for (unsigned char character : characters) {
    keys.push_back(character == '\n' ? Key::Enter : character);
  }
  return keys;
}

// An empty replacement also takes the blank before the word: "well um " loses " um" and then gets
// the typed blank, giving "well ". Overwriting "u xyz" with the cursor after the u puts "you" and
// the blank over "u xy", which leaves "you z". In the 40-letter word the last 39 letters begin
// with b, not a, so the listed word does not match. After ". " or a second Enter the typed word is
// empty and must not find the pair of "" and "X".
const TypingCase TypingCases[] = {
    {"ListedWordBeforeABlank", {"teh", "the"}, "", false, Typed("teh "), "the "},
    {"ListedWordBeforeEachDelimiter",
     {"teh", "the"},
     "",
     false,
     Typed("teh.teh,teh!teh?"),
     "the.the,the!the?"},
    {"EnterAfterAListedWord", {"teh", "the"}, "", false, Typed("teh\n"), "the\n"},
    {"UpperCaseFirstLetterRaisesOnlyTheFirst", {"teh", "the"}, "", false, Typed("Teh TEH "), "The The "},
    {"LetterCaseIsDisregarded", {"TeH", "the"}, "", false, Typed("teh "), "the "},
    {"UnlistedWordStays", {"teh", "the"}, "", false, Typed("tehx te "), "tehx te "},
    {"EmptyReplacementTakesTheBlankBefore", {"um", ""}, "", false, Typed("well um "), "well "},
    {"EmptyReplacementAtTheStartOfTheText", {"um", ""}, "", false, Typed("um "), " "},
    // The 50-character line gives the 39-letter word and its 11-letter replacement.
    {"OnlyTheLast39LettersOfA45LetterWordCount",
     {Letters(50)},
     "",
     false,
     Typed("zzzzzz" + Letters(39) + " "),
     "zzzzzz" + Letters(50).substr(39) + " "},
    {"AWordOf40LettersDoesNotMatchItsLast39",
     {Letters(50)},
     "",
     false,
     Typed(Letters(39) + "z "),
     Letters(39) + "z "},
    {"BlankLinesNeverMatchAnEmptyTypedWord",
     {"", "X", "teh", "the"},
     "",
     false,
     Typed("end. teh\n\n,"),
     "end. the\n\n,"},
    {"OverwriteModeBlanksThenOverwritesTheWord", {"teh", "the"}, "", true, Typed("teh "), "the "},
    {"OverwriteModeOverwritesWhatFollows",
     {"u", "you"},
     "u xyz",
     true,
     {Key::Home, Key::Right, ' '},
     "you z"},
    {"RightOnANewlineFinishesAWordToo",
     {"teh", "the"},
     "teh\nx",
     false,
     {Key::Up, Key::End, Key::Right},
     "the \nx"},
};

class Typing : public ReplacementFixture, public testing::TestWithParam<TypingCase> {};

TEST_P(Typing, ReplacesListedWords) {
  const TypingCase& typing = GetParam();
  MessageWindow window(1, Top, 61, Bottom, typing.before.c_str());
  loadList(window, ListOf(typing.list));
  window.setCursor(window.text().length());
  // One Insert key turns overwriting on, so these cases count on a new window starting in insert
  // mode.
  if (typing.overwrite) window.handleKey(Key::Insert);
  window.redraw();
  for (uint16_t key : typing.keys) window.handleKey(key);
  EXPECT_EQ(std::string(window.getText()), typing.after);
  // An empty string means that no invariant is broken. This looks at the state behind the text,
  // which may be wrong even when the text is right.
  EXPECT_EQ(window.invariantViolation(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Typing, testing::ValuesIn(TypingCases),
                         [](const testing::TestParamInfo<TypingCase>& testCase) {
                           // gtest allows only letters, digits and underscores here and needs
                           // unique names within a suite, so new cases must be named that way.
                           return testCase.param.name;
                         });

struct ListCase {
  const char* name;
  // The raw bytes, so that a case can choose its line breaks or leave out the last one.
  std::string file;
  std::vector<std::pair<std::string, std::string>> pairs;
};

void PrintTo(const ListCase& testCase, std::ostream* out) { *out << testCase.name; }

// Defined above ListCases because both are initialised at run time, in the order of their
// definitions.
const std::string Long50 = Letters(50);

// A line holds 39 characters, so the list with Long50 is read as five lines: teh, 39 letters, 11
// letters, x, y. They pair up as teh with the 39 and the 11 with x, and y is dropped for want of a
// partner, like e in the first case.
const ListCase ListCases[] = {
    {"FiveLinesGiveTwoPairs", ListOf({"a", "b", "c", "d", "e"}), {{"a", "b"}, {"c", "d"}}},
    {"ALineOf50CharactersIsTwoLinesAndShiftsThePairs",
     ListOf({"teh", Long50, "x", "y"}),
     {{"teh", Long50.substr(0, 39)}, {Long50.substr(39), "x"}}},
    {"BlankLinesAreEmptyWordsAndReplacements", ListOf({"", "X", "um", ""}), {{"", "X"}, {"um", ""}}},
    {"LinesEndedByLineFeedsAlone", "teh\nthe\n", {{"teh", "the"}}},
    {"ALastLineWithoutALineBreak", "teh\r\nthe", {{"teh", "the"}}},
    {"OneLineIsNoPair", ListOf({"teh"}), {}},
    {"AnEmptyFile", "", {}},
};

class ListFile : public ReplacementFixture, public testing::TestWithParam<ListCase> {};

TEST_P(ListFile, IsReadInPairsOf40ByteLines) {
  MessageWindow window(1, Top, 61, Bottom, "");
  loadList(window, GetParam().file);
  const auto& pairs = GetParam().pairs;
  // An ASSERT, because the loop below asks for pairs by the expected count and must not go beyond
  // those in the list.
  ASSERT_EQ(window.replacementList().pairCount(), static_cast<int16_t>(pairs.size()));
  for (size_t i = 0; i < pairs.size(); ++i) {
    EXPECT_EQ(std::string(window.replacementList().word(i)), pairs[i].first);
    EXPECT_EQ(std::string(window.replacementList().replacement(i)), pairs[i].second);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ListFile, testing::ValuesIn(ListCases),
                         [](const testing::TestParamInfo<ListCase>& testCase) {
                           return testCase.param.name;
                         });

class ListLoading : public ReplacementFixture, public testing::Test {
 protected:
  // The hook is set for the whole process and captures locals of the test by reference. A test
  // left early by an ASSERT would otherwise leave it pointing at variables that are gone.
  void TearDown() override { SetWindowAllocationFailure(nullptr); }
};

TEST_F(ListLoading, AMissingFileKeepsTheCurrentList) {
  MessageWindow window(1, Top, 61, Bottom, "");
  loadList(window, ListOf({"teh", "the"}));
  EXPECT_EQ(window.loadReplacements(directory.path("MISSING.LST").c_str()), 1);
  ASSERT_EQ(window.replacementList().pairCount(), 1);
  EXPECT_EQ(std::string(window.replacementList().word(0)), "teh");
}

// Whatever another user put under the list's name, the door reads no more than a list holds
// and never waits: a symlink, a FIFO or a directory is no list, the current one stays.
TEST_F(ListLoading, ANameThatIsNoPlainFileIsNoList) {
  const std::string other = directory.path("OTHER.LST");
  // A well-formed list behind the symlink: if the link were followed, word(0) would be "adn"
  // instead of "teh".
  WriteBytes(other, ListOf({"adn", "and"}));
  const std::vector<std::pair<const char*, std::function<int(const std::string&)>>> planted = {
      {"a symlink to a list", [&](const std::string& path) { return symlink(other.c_str(), path.c_str()); }},
      {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600); }},
      {"a directory", [](const std::string& path) { return mkdir(path.c_str(), 0700); }},
  };
  for (const auto& [kind, plant] : planted) {
    SCOPED_TRACE(kind);
    MessageWindow window(1, Top, 61, Bottom, "");
    loadList(window, ListOf({"teh", "the"}));
    // The window holds one pair, so the name is "planted-1" in each round.
    const std::string path =
        directory.path(std::string("planted-") + std::to_string(window.replacementList().pairCount()));
    // symlink, mkfifo and mkdir all fail on a name that exists, so it is cleared first.
    std::filesystem::remove_all(path);
    ASSERT_EQ(plant(path), 0);
    EXPECT_EQ(window.loadReplacements(path.c_str()), 1);
    ASSERT_EQ(window.replacementList().pairCount(), 1);
    EXPECT_EQ(std::string(window.replacementList().word(0)), "teh");
    std::filesystem::remove_all(path);
  }
}

// A list longer than a 16-bit count of pairs (65,536 lines and more) is taken up to the limit.
TEST_F(ListLoading, AHugeListIsTakenUpToThePairLimit) {
  // 65,536 lines make 32,768 pairs, one more than an int16_t can count, and 70,000 make 35,000.
  for (int lines : {65536, 70000}) {
    SCOPED_TRACE(lines);
    std::string file;
    for (int line = 0; line < lines; ++line)
      file += (line % 2 == 0 ? "w" : "r") + std::to_string(line / 2) + "\r\n";
    MessageWindow window(1, Top, 61, Bottom, "");
    loadList(window, file);
    ASSERT_EQ(window.replacementList().pairCount(), WordReplacement::ListPairLimit);
    EXPECT_EQ(std::string(window.replacementList().word(0)), "w0");
    // Pair n is "w" and "r" with the same n, so the last replacement shows that no line was lost
    // or shifted on the way.
    const int last = WordReplacement::ListPairLimit - 1;
    EXPECT_EQ(std::string(window.replacementList().replacement(last)), "r" + std::to_string(last));
  }
}

TEST_F(ListLoading, ALoadReplacesTheWholeList) {
  MessageWindow window(1, Top, 61, Bottom, "");
  loadList(window, ListOf({"teh", "the", "um", ""}));
  // One pair after two: a load that added to the list would count three.
  loadList(window, ListOf({"adn", "and"}));
  ASSERT_EQ(window.replacementList().pairCount(), 1);
  EXPECT_EQ(std::string(window.replacementList().word(0)), "adn");
}

// Whichever allocation fails, the window ends with no list and goes on reading keys.
TEST_F(ListLoading, AnAllocationFailureLeavesAnEmptyListAndAWindowThatReadsKeys) {
  WriteBytes(listPath, ListOf({"teh", "the", "um", "", "adn", "and"}));
  int made = 0;
  {
    MessageWindow window(1, Top, 61, Bottom, "");
    // Never true, so nothing fails here. The run only counts the allocations of a successful load.
    SetWindowAllocationFailure([&](size_t) { return made++ < 0; });
    ASSERT_EQ(window.loadReplacements(listPath.c_str()), 0);
    SetWindowAllocationFailure(nullptr);
  }
  // With a count of 0 the loop below would check nothing and still pass.
  ASSERT_GT(made, 0);
  for (int failing = 0; failing < made; ++failing) {
    MessageWindow window(1, Top, 61, Bottom, "");
    window.redraw();
    int allocations = 0;
    // True for exactly one allocation, counted from 0, so the rounds together fail each one once.
    SetWindowAllocationFailure([&](size_t) { return allocations++ == failing; });
    EXPECT_EQ(window.loadReplacements(listPath.c_str()), 1) << "failing allocation " << failing;
    SetWindowAllocationFailure(nullptr);
    EXPECT_EQ(window.replacementList().pairCount(), 0) << "failing allocation " << failing;
    EXPECT_FALSE(window.isFailed()) << "failing allocation " << failing;
    host.addLocalKeys("t");
    // 0 stands for no key yet, so the loop polls until the 't' arrives.
    uint16_t key = 0;
    host.run([&] {
      while (key == 0) key = window.pollKey();
    });
    EXPECT_EQ(key, 't') << "failing allocation " << failing;
  }
}

TEST_F(ListLoading, ReplacementCanBeSwitchedOff) {
  MessageWindow window(1, Top, 61, Bottom, "");
  loadList(window, ListOf({"teh", "the"}));
  // Switched off after loading, so the list is there and only the switch keeps "teh" as typed.
  window.setReplaceEnabled(false);
  window.redraw();
  for (uint16_t key : Typed("teh ")) window.handleKey(key);
  EXPECT_EQ(std::string(window.getText()), "teh ");
}

}  // namespace
