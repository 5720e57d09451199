// SPDX-License-Identifier: MIT
#include "host/line/terminal_identity.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

constexpr uint64_t Wait = TerminalIdentification::AnswerWaitMilliseconds;

// What real terminals answer: the name their telnet gives (if any) and their answer to ESC[c
// (if any), and the dialect the door then reads their keys in.
struct TerminalCase {
  const char* name;
  std::optional<std::string> terminalType;
  std::optional<std::string> attributes;
  std::optional<KeyDialect> dialect;
};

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
  std::string passed = identification.feed("ab\x7f", 0);
  if (terminal.terminalType) identification.nameTold(*terminal.terminalType);
  if (terminal.attributes) passed += identification.feed(*terminal.attributes, 30);
  passed += identification.release(Wait - 1);
  if (!terminal.attributes) {
    EXPECT_EQ(passed, "") << "nothing before the wait is over";
    EXPECT_TRUE(identification.waiting());
    passed += identification.release(Wait);
  }
  EXPECT_EQ(passed, "ab\x7f");
  EXPECT_FALSE(identification.waiting());
  EXPECT_EQ(identification.dialect(), terminal.dialect);
  EXPECT_EQ(identification.feed("c", Wait + 1), "c") << "once settled, bytes pass at once";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalAnswers, testing::ValuesIn(TerminalCases),
                         [](const testing::TestParamInfo<TerminalCase>& terminalCase) {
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
  for (const auto& [name, dialect] : cases) EXPECT_EQ(KeyDialectOfTerminal(name), dialect) << name;
}

TEST(TerminalIdentification, AnAnswerSplitBetweenReadsAndAmongKeysIsTakenOut) {
  TerminalIdentification identification;
  EXPECT_EQ(identification.feed("x\x1b[?6", 0), "");
  EXPECT_EQ(identification.feed("2;1c\x1b[Ay", 20), "x\x1b[Ay");
  EXPECT_EQ(identification.dialect(), KeyDialect::Xterm);
}

TEST(TerminalIdentification, KeysThatLookLikeNoAnswerWaitForTheDeadline) {
  TerminalIdentification identification;
  EXPECT_EQ(identification.feed("\x1b[A\x1b[3~\x1b[?", 100), "");
  EXPECT_EQ(identification.deadline(), 100 + Wait) << "the wait starts with the first bytes";
  EXPECT_EQ(identification.release(100 + Wait), "\x1b[A\x1b[3~\x1b[?");
  EXPECT_EQ(identification.deadline(), std::nullopt);
}

// What was typed for the BBS before the door's first screen goes, an answer on its way stays.
TEST(TerminalIdentification, DiscardingTheTypedKeepsAnAnswerStillArriving) {
  TerminalIdentification identification;
  EXPECT_EQ(identification.feed("typed\x1b[A\x1b[=67;84", 0), "");
  identification.discardTyped();
  EXPECT_EQ(identification.feed(";101;114;109;49c5", 10), "5");
  EXPECT_EQ(identification.dialect(), KeyDialect::AnsiBbs);
  TerminalIdentification silent;
  silent.feed("typed\x1b[A", 0);
  silent.discardTyped();
  EXPECT_EQ(silent.release(Wait), "");
}

TEST(TerminalIdentification, AFloodEndsTheWait) {
  TerminalIdentification identification;
  const std::string flood(TerminalIdentification::LongestWait + 1, 'x');
  EXPECT_EQ(identification.feed(flood, 0), flood);
  EXPECT_FALSE(identification.waiting());
}

}  // namespace
