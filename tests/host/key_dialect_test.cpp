// SPDX-License-Identifier: MIT
#include "host/line/key_dialect.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A moment of the line, counted from the start of the host's clock.
constexpr HostTime At(std::chrono::milliseconds since) { return HostTime(since); }

struct RewriteCase {
  std::string received;
  std::string door;
};

std::string RewriteAll(KeyDialect dialect, const std::string& received) {
  KeyDialectRewriter rewriter(dialect);
  std::string door = rewriter.rewrite(received, At(0ms));
  return door + rewriter.release(At(1000ms));
}

// Forms that mean the same in both dialects.
const RewriteCase SharedCases[] = {
    {"abc\r", "abc\r"},
    {"\x08", "\x08"},
    {"\x1b[A\x1b[B\x1b[C\x1b[D", "\x1b[A\x1b[B\x1b[C\x1b[D"},
    {"\x1bOA\x1bOB\x1bOC\x1bOD", "\x1b[A\x1b[B\x1b[C\x1b[D"},
    {"\x1b[H\x1b[1~\x1b[7~\x1bOH", "\x1b[H\x1b[H\x1b[H\x1b[H"},
    {"\x1b[K\x1b[4~\x1b[8~\x1b[F\x1bOF", "\x1b[K\x1b[K\x1b[K\x1b[K\x1b[K"},
    {"x\x1b[3~y", "x\x7fy"},
    {"\x1b[2~\x1b[5~\x1b[6~", "\x16\x12\x03"},
    {"\x1b[@\x1b[V\x1b[U", "\x16\x12\x03"},
    {"\x1b[1;5A\x1b[3;2~", "\x1b[A\x7f"},           // modifiers dropped
    {"a\x1bOPb\x1b[15~c\x1b[Zd\x1b[[Ae", "abcde"},  // function keys, Shift-Tab: nothing
    {"\x1bx", "\x1bx"},                             // ESC then a letter is not a sequence
    {"\x1b\x1b[A", "\x1b\x1b[A"},
    {"\x1b[1\r", "\x1b[1\r"},  // broken sequence passes unchanged
    {"\x1b", "\x1b"},
};

TEST(KeyDialect, AnsiBbsTable) {
  for (const RewriteCase& test : SharedCases)
    EXPECT_EQ(RewriteAll(KeyDialect::AnsiBbs, test.received), test.door);
  EXPECT_EQ(RewriteAll(KeyDialect::AnsiBbs, "\x7f"), "\x7f");  // SyncTERM's Delete
}

TEST(KeyDialect, XtermTable) {
  for (const RewriteCase& test : SharedCases)
    EXPECT_EQ(RewriteAll(KeyDialect::Xterm, test.received), test.door);
  EXPECT_EQ(RewriteAll(KeyDialect::Xterm, "ab\x7f"), "ab\x08");  // xterm's Backspace
  EXPECT_EQ(RewriteAll(KeyDialect::Xterm, "\x1b[3~\x7f"), "\x7f\x08");
}

TEST(KeyDialect, Names) {
  EXPECT_EQ(KeyDialectFromName("ansi-bbs"), KeyDialect::AnsiBbs);
  EXPECT_EQ(KeyDialectFromName("xterm"), KeyDialect::Xterm);
  EXPECT_EQ(KeyDialectFromName("auto"), KeyDialect::Auto);
  EXPECT_EQ(KeyDialectFromName("vt100"), std::nullopt);
}

// Auto: the shared forms as in both dialects; DEL is Backspace until the caller has sent a BS
// or a form only SyncTERM-class terminals send, and Delete from then on.
TEST(KeyDialect, AutoTable) {
  for (const RewriteCase& test : SharedCases)
    EXPECT_EQ(RewriteAll(KeyDialect::Auto, test.received), test.door);
  const RewriteCase cases[] = {
      {"ab\x7f\x1b[3~", "ab\x08\x7f"},             // xterm: Backspace, Delete
      {"ab\x08\x7f", "ab\x08\x08"},                // BS is also a Linux terminal's Ctrl-H
      {"\x7f\x1b[K\x7f", "\x08\x1b[K\x7f"},        // Delete once SyncTERM's End came
      {"\x1b[V\x7f", "\x12\x7f"},                  // ... or its PgUp
      {"\x1b[4~\x1b[1~\x7f", "\x1b[K\x1b[H\x08"},  // VT220's End and Home show nothing
  };
  for (const RewriteCase& test : cases)
    EXPECT_EQ(RewriteAll(KeyDialect::Auto, test.received), test.door) << test.received;
}

// A dialect learnt during the run changes what DEL is from then on.
TEST(KeyDialect, ADialectSetLaterHoldsFromTheNextByte) {
  KeyDialectRewriter rewriter(KeyDialect::Auto);
  EXPECT_EQ(rewriter.rewrite("\x7f", At(0ms)), "\x08");
  rewriter.setDialect(KeyDialect::AnsiBbs);
  EXPECT_EQ(rewriter.rewrite("\x7f", At(1ms)), "\x7f");
  rewriter.setDialect(KeyDialect::Xterm);
  EXPECT_EQ(rewriter.rewrite("\x08\x7f", At(2ms)), "\x08\x08");
}

// Reads of one sequence, each at its time, and what the door gets from each read.
struct TimedRead {
  std::string bytes;
  std::chrono::milliseconds at;
  std::string door;
};

TEST(KeyDialect, SequenceSplitAcrossReadsIsKeptUntilComplete) {
  const std::vector<std::vector<TimedRead>> scripts = {
      {{"\x1b", 0ms, ""}, {"[", 10ms, ""}, {"3", 20ms, ""}, {"~", 30ms, "\x7f"}},
      {{"ab\x1b[", 0ms, "ab"}, {"Acd", 35ms, "\x1b[Acd"}},
      {{"\x1bO", 0ms, ""}, {"H", 39ms, "\x1b[H"}},
      {{"\x1b", 0ms, ""}, {"x", 5ms, "\x1bx"}},
  };
  for (const auto& script : scripts) {
    KeyDialectRewriter rewriter(KeyDialect::Xterm);
    for (const TimedRead& read : script)
      EXPECT_EQ(rewriter.rewrite(read.bytes, At(read.at)), read.door) << read.bytes;
    EXPECT_FALSE(rewriter.holding());
  }
}

TEST(KeyDialect, LoneEscapeIsReleasedAfterTheHoldTime) {
  KeyDialectRewriter rewriter(KeyDialect::AnsiBbs);
  EXPECT_EQ(rewriter.rewrite("\x1b", At(100ms)), "");
  EXPECT_TRUE(rewriter.holding());
  EXPECT_EQ(rewriter.release(At(100ms + KeyDialectRewriter::Hold - 1ms)), "");
  EXPECT_EQ(rewriter.release(At(100ms + KeyDialectRewriter::Hold)), "\x1b");
  EXPECT_FALSE(rewriter.holding());
}

TEST(KeyDialect, StaleIncompleteSequenceGoesOutBeforeNewBytes) {
  KeyDialectRewriter rewriter(KeyDialect::Xterm);
  EXPECT_EQ(rewriter.rewrite("\x1b[", At(0ms)), "");
  EXPECT_EQ(rewriter.rewrite("A", At(500ms)), "\x1b[A");  // released as it was, then the letter
  EXPECT_EQ(rewriter.rewrite("\x1b", At(600ms)), "");
  EXPECT_EQ(rewriter.rewrite("\x1b", At(700ms)), "\x1b");  // the first ESC alone; the second waits
  EXPECT_EQ(rewriter.release(At(800ms)), "\x1b");
}

TEST(KeyDialect, EachByteOfALongReadInItsOwnCall) {
  const std::string typed = "Hi\x1b[D\x1bOA\x1b[3~\x7f!";
  KeyDialectRewriter rewriter(KeyDialect::Xterm);
  std::string door;
  for (char byte : typed) door += rewriter.rewrite(std::string(1, byte), At(0ms));
  EXPECT_EQ(door, "Hi\x1b[D\x1b[A\x7f\x08!");
}

}  // namespace
