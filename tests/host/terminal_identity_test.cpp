// SPDX-License-Identifier: MIT
#include "host/line/terminal_identity.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Feeds scripted bytes and times to a TerminalIdentification, which holds back early keys while it
// looks for the terminal's answer to ESC[c. A telnet name may come in through nameTold, and both
// feed and release can hand out the held keys. An answer, the end of AnswerWait or too many bytes
// ends the waiting, after which feed returns bytes at once. The times are arguments, so no test
// has to sleep.
constexpr std::chrono::milliseconds Wait = TerminalIdentification::AnswerWait;

// A moment of the line, counted from the start of the host's clock.
constexpr HostTime At(std::chrono::milliseconds since) { return HostTime(since); }

// What real terminals answer: the name their telnet gives (if any) and their answer to ESC[c
// (if any), and the dialect the door then reads their keys in.
struct TerminalCase {
  const char* name;
  // Without a value nameTold is never called, as on a raw socket.
  std::optional<std::string> terminalType;
  std::optional<std::string> attributes;
  // No value means that neither name nor answer settled it, and the dialect stays open.
  std::optional<KeyDialect> dialect;
};

// A recognised answer beats the name: "ansi" with ESC[?1;2c gives Xterm. An unrecognised one such
// as ESC[=1;2c decides nothing, so the name "syncterm" still gives AnsiBbs.
const TerminalCase TerminalCases[] = {
    {"SyncTerm", "syncterm", "\x1b[=67;84;101;114;109;49;46;49;48c", KeyDialect::AnsiBbs},
    {"SyncTermOnARawSocket", std::nullopt, "\x1b[=67;84;101;114;109;49;46;49;48c", KeyDialect::AnsiBbs},
    {"Xterm", "xterm-256color", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", KeyDialect::Xterm},
    {"Putty", "xterm", "\x1b[?6c", KeyDialect::Xterm},
    {"LinuxConsole", "linux", "\x1b[?6c", KeyDialect::Xterm},
    {"TelnetInTmux", "screen", "\x1b[?1;2c", KeyDialect::Xterm},
    {"AnAnswerOutweighsTheName", "ansi", "\x1b[?1;2c", KeyDialect::Xterm},
    {"AnUnknownAnswerLeavesTheName", "syncterm", "\x1b[=1;2c", KeyDialect::AnsiBbs},
    {"ANameAndSilence", "ANSI", std::nullopt, KeyDialect::AnsiBbs},
    {"AnUnknownNameAndSilence", "dumb", std::nullopt, std::nullopt},
    {"Silence", std::nullopt, std::nullopt, std::nullopt},
};

class TerminalAnswers : public testing::TestWithParam<TerminalCase> {};

// The caller types before the terminal answers: the keys wait for the answer (or for the end
// of the wait), come out whole, and the answer never does.
TEST_P(TerminalAnswers, GiveTheDialect) {
  const TerminalCase& terminal = GetParam();
  TerminalIdentification identification;
  std::string passed = identification.feed("ab\x7f", At(0ms));
  // The name alone does not end the wait, because an answer may still follow and overrule it.
  if (terminal.terminalType) identification.nameTold(*terminal.terminalType);
  if (terminal.attributes) passed += identification.feed(*terminal.attributes, At(30ms));
  // One millisecond before the end, a silent terminal must still have its keys held. After an
  // answer they are already out, and this call must not repeat them.
  passed += identification.release(At(Wait - 1ms));
  if (!terminal.attributes) {
    EXPECT_EQ(passed, "") << "nothing before the wait is over";
    EXPECT_TRUE(identification.waiting());
    passed += identification.release(At(Wait));
  }
  EXPECT_EQ(passed, "ab\x7f");
  EXPECT_FALSE(identification.waiting());
  EXPECT_EQ(identification.dialect(), terminal.dialect);
  EXPECT_EQ(identification.feed("c", At(Wait + 1ms)), "c") << "once settled, bytes pass at once";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalAnswers, testing::ValuesIn(TerminalCases),
                         [](const testing::TestParamInfo<TerminalCase>& terminalCase) {
                           // The name becomes part of the test's name, so gtest needs it unique
                           // and made of letters, digits or underscores.
                           return terminalCase.param.name;
                         });

TEST(TerminalIdentification, TheDialectOfATerminalThatTelnetNamed) {
  const std::pair<std::string, std::optional<KeyDialect>> cases[] = {
      {"syncterm", KeyDialect::AnsiBbs},
      {"SyncTERM", KeyDialect::AnsiBbs},
      {"ANSI", KeyDialect::AnsiBbs},
      {"XTERM-256COLOR", KeyDialect::Xterm},
      {"linux", KeyDialect::Xterm},
      {"VT220", KeyDialect::Xterm},
      {"tmux-256color", KeyDialect::Xterm},
      {"dumb", std::nullopt},
      {"", std::nullopt},
  };
  // Upper and lower case make no difference, and an unknown or empty name gives no dialect rather
  // than a default.
  for (const auto& [name, dialect] : cases) EXPECT_EQ(KeyDialectOfTerminal(name), dialect) << name;
}

TEST(TerminalIdentification, AnAnswerSplitBetweenReadsAndAmongKeysIsTakenOut) {
  TerminalIdentification identification;
  // The "x" is held along with the unfinished sequence, since keys may not overtake each other.
  EXPECT_EQ(identification.feed("x\x1b[?6", At(0ms)), "");
  // "2;1c" completes ESC[?62;1c, which is cut out. The keys on both sides of it, including the
  // arrow sequence, keep their order.
  EXPECT_EQ(identification.feed("2;1c\x1b[Ay", At(20ms)), "x\x1b[Ay");
  EXPECT_EQ(identification.dialect(), KeyDialect::Xterm);
}

TEST(TerminalIdentification, KeysThatLookLikeNoAnswerWaitForTheDeadline) {
  TerminalIdentification identification;
  EXPECT_EQ(identification.feed("\x1b[A\x1b[3~\x1b[?", At(100ms)), "");
  EXPECT_EQ(identification.deadline(), At(100ms + Wait)) << "the wait starts with the first bytes";
  // The unfinished ESC[? comes out as typed instead of being lost, and with nothing left to wait
  // for the deadline is gone.
  EXPECT_EQ(identification.release(At(100ms + Wait)), "\x1b[A\x1b[3~\x1b[?");
  EXPECT_EQ(identification.deadline(), std::nullopt);
}

// What was typed for the BBS before the door's first screen goes, an answer on its way stays.
TEST(TerminalIdentification, DiscardingTheTypedKeepsAnAnswerStillArriving) {
  TerminalIdentification identification;
  EXPECT_EQ(identification.feed("typed\x1b[A\x1b[=67;84", At(0ms)), "");
  // "typed" and the arrow key go, but ESC[=67;84 stays because it may be the start of an answer.
  // If it were dropped too, the rest would arrive as stray keys and the dialect would be missed.
  identification.discardTyped();
  EXPECT_EQ(identification.feed(";101;114;109;49c5", At(10ms)), "5");
  EXPECT_EQ(identification.dialect(), KeyDialect::AnsiBbs);
  TerminalIdentification silent;
  silent.feed("typed\x1b[A", At(0ms));
  silent.discardTyped();
  // Nothing here looked like the start of an answer, so the end of the wait has nothing to hand
  // out.
  EXPECT_EQ(silent.release(At(Wait)), "");
}

TEST(TerminalIdentification, AFloodEndsTheWait) {
  TerminalIdentification identification;
  // One byte over the limit, all at time 0, so it is the amount and not the clock that ends the
  // wait. The bytes come back complete.
  const std::string flood(TerminalIdentification::LongestWait + 1, 'x');
  EXPECT_EQ(identification.feed(flood, At(0ms)), flood);
  EXPECT_FALSE(identification.waiting());
}

}  // namespace
