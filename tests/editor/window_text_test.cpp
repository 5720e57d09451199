// SPDX-License-Identifier: MIT
// The window's text on its own, without a host or a window: each editing operation on a text
// whose cursor is marked with '|', and what the text and the cursor are afterwards.
#include "editor/window_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the table. A case names just the flags it changes: the defaults are an editable text
// in insert mode.
struct TextCase {
  const char* name;
  const char* before;  // the text, the cursor marked with '|'
  bool overwrite = false;
  bool editable = true;
  // A plain function pointer, so an operation carries no state of its own and acts on nothing but
  // the text it is handed.
  void (*operation)(WindowText&);
  const char* after;
};

// The text with its cursor marked, as the cases write it.
std::string Marked(const WindowText& text) {
  // The length bounds the copy, not a terminator. A cursor equal to the length is valid and puts
  // the mark last: "ab" with the cursor at 2 gives "ab|".
  std::string marked(text.buffer(), text.length().value());
  return marked.insert(text.cursor().value(), "|");
}

// These wrappers give the member calls the one signature that the table's function pointer takes.
void TypeX(WindowText& text) { text.insert('X'); }
void Backspace(WindowText& text) { text.backspace(); }
void DeleteForward(WindowText& text) { text.deleteForward(); }
void DeleteWord(WindowText& text) { text.deleteWord(); }
void Left(WindowText& text) { text.moveLeft(); }
void Right(WindowText& text) { text.moveRight(); }

TEST(WindowText, EachOperationChangesTheTextAndTheCursorAsTheKeysPromise) {
  // Both texts carry the mark, so a case checks characters and cursor in one comparison. For "o|ne
  // two" the deletion takes "ne" and the blank after it, three characters, and the cursor stays at
  // 1: "o|two".
  const TextCase cases[] = {
      {.name = "typing inserts", .before = "ab|cd", .operation = TypeX, .after = "abX|cd"},
      {.name = "typing overwrites",
       .before = "ab|cd",
       .overwrite = true,
       .operation = TypeX,
       .after = "abX|d"},
      {.name = "overwrite at the end appends",
       .before = "ab|",
       .overwrite = true,
       .operation = TypeX,
       .after = "abX|"},
      {.name = "overwrite over a newline joins the lines",
       .before = "ab|\ncd",
       .overwrite = true,
       .operation = TypeX,
       .after = "abX|cd"},
      {.name = "backspace removes the character before",
       .before = "ab|cd",
       .operation = Backspace,
       .after = "a|cd"},
      {.name = "backspace at the start does nothing",
       .before = "|ab",
       .operation = Backspace,
       .after = "|ab"},
      {.name = "backspace in overwrite mode leaves a blank",
       .before = "ab|cd",
       .overwrite = true,
       .operation = Backspace,
       .after = "a| cd"},
      {.name = "delete removes the character under the cursor",
       .before = "ab|cd",
       .operation = DeleteForward,
       .after = "ab|d"},
      {.name = "delete at the end does nothing", .before = "ab|", .operation = DeleteForward, .after = "ab|"},
      {.name = "delete word takes the word and its blank",
       .before = "one |two three",
       .operation = DeleteWord,
       .after = "one |three"},
      {.name = "delete word takes the newline that ends the word",
       .before = "one |two\nthree",
       .operation = DeleteWord,
       .after = "one |three"},
      {.name = "delete word from inside a word takes its rest",
       .before = "o|ne two",
       .operation = DeleteWord,
       .after = "o|two"},
      {.name = "delete word of the last word",
       .before = "one |two",
       .operation = DeleteWord,
       .after = "one |"},
      {.name = "left stops at the start", .before = "|ab", .operation = Left, .after = "|ab"},
      {.name = "right stops at the end", .before = "ab|", .operation = Right, .after = "ab|"},
      {.name = "a text that is not editable keeps its characters",
       .before = "ab|cd",
       .editable = false,
       .operation = TypeX,
       .after = "ab|cd"},
      {.name = "nor does backspace change it",
       .before = "ab|cd",
       .editable = false,
       .operation = Backspace,
       .after = "ab|cd"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.before;
    // The mark's index is also the cursor's offset once the mark is gone: "ab|cd" gives 2, and in
    // "abcd" offset 2 is the 'c'. Every "before" needs a mark, since erasing at npos throws.
    const size_t cursor = text.find('|');
    text.erase(cursor, 1);
    WindowText window;
    ASSERT_TRUE(window.create(text.c_str()));
    // A failed ASSERT leaves the whole test, so the cases after it do not run; the trace says
    // which case it was.
    ASSERT_TRUE(window.setCursor(TextOffset(cursor)));
    // One toggle means overwrite only because a new text starts in insert mode, which the first
    // case depends on too.
    if (c.overwrite) window.toggleInsert();
    // Set once the text, cursor and mode are in place, so that the operation is the only edit
    // tried under this setting.
    window.setEditable(c.editable);
    c.operation(window);
    EXPECT_EQ(Marked(window), c.after);
    // Asked separately, because the visible text and cursor can be right while the object's own
    // bookkeeping is not.
    EXPECT_EQ(window.invariantViolation(), "");
  }
}

TEST(WindowText, AFullTextTakesNoMoreCharactersAndStaysWhole) {
  WindowText text;
  ASSERT_TRUE(text.create(""));
  // The loop makes ten more attempts than the buffer has bytes, so the last inserts are sure to
  // meet a full text.
  for (int typed = 0; typed < WindowText::MaximumBufferSize + 10; ++typed) text.insert('a');
  EXPECT_LT(text.length().value(), WindowText::MaximumBufferSize);
  // Refused characters must not move the cursor either, or it would stand past the end.
  EXPECT_EQ(text.cursor(), text.length());
  const TextOffset full = text.length();
  text.setCursor(TextOffset(0));
  // Inserting at the front would have to shift the whole text. A different letter is used so that
  // a 'b' written over the first 'a' would be noticed even with the length unchanged.
  text.insert('b');
  EXPECT_EQ(text.length(), full);
  EXPECT_EQ(text.buffer()[0], 'a');
  EXPECT_EQ(text.invariantViolation(), "");
}

TEST(WindowText, ABodyLosesTheFillerAtItsEndAndCountsTheFileBytes) {
  WindowText text;
  const std::string body = std::string("hello") + "\xFF\xFF";
  // All 7 bytes count as taken although only the 5 of "hello" stay in the text.
  ASSERT_EQ(text.takeBody(body, 200), body.size());
  EXPECT_EQ(std::string(text.buffer(), text.length().value()), "hello");
  EXPECT_EQ(text.bufferSize(), 200);
  EXPECT_EQ(text.cursor(), TextOffset{});
}

}  // namespace
