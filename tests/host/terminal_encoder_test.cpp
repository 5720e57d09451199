// SPDX-License-Identifier: MIT
#include "host/terminal/terminal_encoder.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

#include "tests/host/ansi_terminal.hpp"

namespace {

// Drives a ScreenModel, a TerminalEncoder and an AnsiTerminal in a chain: text and cursor moves
// change the model, flush turns the model into bytes, and the terminal interprets those bytes so
// that ShowsModel can compare both screens. The encoder remembers what it has sent, so a later
// flush carries only the difference. Flushed bytes must therefore reach the same terminal in
// order, unless forget is called first. Some tests pin the exact bytes to keep the output short,
// while others accept any bytes that produce the right screen within a size limit.
void Write(ScreenModel& model, const std::string& text) {
  // The length is passed along, so a NUL inside the text, as in the "a\0b" case below, arrives as
  // a cell and does not end the string.
  model.write(text.data(), static_cast<int>(text.size()));
}

// The cursor stays behind the text and the attribute stays in force, so a following
// clearToEndOfLine starts there and in that colour.
void WriteAt(ScreenModel& model, int column, int row, uint8_t attribute, const std::string& text) {
  model.gotoXY(column, row);
  model.setAttribute(attribute);
  Write(model, text);
}

// Whether a terminal shows what the model holds (a blank shows only its background).
::testing::AssertionResult ShowsModel(const AnsiTerminal& terminal, const ScreenModel& model) {
  // A fault fails the comparison even when the picture happens to match.
  if (!terminal.faults().empty()) return ::testing::AssertionFailure() << "faults: " << terminal.faults();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ScreenModel::Cell shown = terminal.cell(column, row);
      ScreenModel::Cell wanted = model.cell(column, row);
      // A cell holding 0 looks like a space. Only the model's side is converted, so a terminal
      // that stored a 0 would still be reported.
      if (wanted.character == 0) wanted.character = ' ';
      bool blanks = shown.character == ' ' && wanted.character == ' ';
      // The high four bits are the background. Blanks in 0x1F and 0x17 count as the same, both
      // giving 0x10, while blanks in 0x1F and 0x07 differ.
      bool same = blanks ? (shown.attribute & 0xF0) == (wanted.attribute & 0xF0) : shown == wanted;
      if (!same) {
        return ::testing::AssertionFailure()
               << "cell " << column << "," << row << " shows " << int(shown.character) << "/"
               << int(shown.attribute) << ", model has " << int(wanted.character) << "/"
               << int(wanted.attribute);
      }
    }
  }
  // The cursor is part of the screen: if it were off, the next relative move or typed character
  // would land in the wrong cell.
  if (terminal.column() != model.cursorColumn() || terminal.row() != model.cursorRow()) {
    return ::testing::AssertionFailure() << "cursor at " << terminal.column() << "," << terminal.row()
                                         << ", model at " << model.cursorColumn() << "," << model.cursorRow();
  }
  return ::testing::AssertionSuccess();
}

class EncoderTest : public ::testing::Test {
 protected:
  // Flushes into the terminal and returns the bytes.
  std::string flush() {
    // Tests that ignore the returned bytes still need this call, because it brings the encoder's
    // record and the terminal to the same state.
    std::string bytes = encoder.flush(model);
    terminal.receive(bytes);
    return bytes;
  }

  ScreenModel model;
  TerminalEncoder encoder;
  AnsiTerminal terminal;
};

// ---- sending nothing that is already there ----------------------------------------------

TEST_F(EncoderTest, NothingBeforeTheFirstChange) { EXPECT_EQ(flush(), ""); }

TEST_F(EncoderTest, FirstChangeClearsTheUnknownScreen) {
  Write(model, "Hi");
  // The colours come before the clear because erased cells take the background in force. Both are
  // named after the reset, since a bare 0 would leave them to the terminal's own defaults.
  EXPECT_EQ(flush(), "\x1b[0;37;40m\x1b[2J\x1b[HHi");
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST_F(EncoderTest, UnchangedModelSendsNothing) {
  WriteAt(model, 5, 5, 0x1F, "Hello");
  flush();
  EXPECT_EQ(flush(), "");
  // Changes without a visible effect: the same text again, the cursor put back.
  WriteAt(model, 5, 5, 0x1F, "Hello");
  // "Hello" fills columns 5 to 9, so the cursor was already at column 10 and ends where the last
  // flush left it.
  model.gotoXY(10, 5);
  EXPECT_EQ(flush(), "");
}

TEST_F(EncoderTest, TypingAtTheCursorSendsOneBytePerCharacter) {
  WriteAt(model, 3, 4, 0x1E, "Some text");
  flush();
  // The first text fills columns 3 to 11, so "a" belongs at column 12, where the terminal's cursor
  // already is. With the attribute unchanged too, neither a move nor a colour is needed.
  for (char character : std::string("abc")) {
    model.putByte(static_cast<uint8_t>(character));
    EXPECT_EQ(flush(), std::string(1, character));
  }
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST_F(EncoderTest, WritesThroughAFewUnchangedCellsInsteadOfMoving) {
  WriteAt(model, 1, 1, 0x07, "abcdef");
  flush();
  WriteAt(model, 2, 1, 0x07, "X");
  WriteAt(model, 4, 1, 0x07, "Y");
  model.gotoXY(7, 1);
  // The return goes from column 7 to column 1, then "a" and "c" are sent again to step over them
  // for one byte each. Resending "ef" brings the cursor back to column 7 in two bytes, where an
  // escape sequence would take four.
  EXPECT_EQ(flush(), "\raXcYef");
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST_F(EncoderTest, BlankTailOfARowGoesByEraseToEndOfLine) {
  WriteAt(model, 1, 3, 0x07, std::string(60, 'x'));
  flush();
  model.gotoXY(10, 3);
  model.clearToEndOfLine();
  // Sixty characters leave the cursor at column 61, and 61 - 51 = 10. Erasing does not move the
  // cursor, so nothing has to follow.
  EXPECT_EQ(flush(), "\x1b[51D\x1b[K");
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST_F(EncoderTest, BlankTailInAnotherBackgroundSetsOnlyTheBackground) {
  WriteAt(model, 1, 3, 0x0E, std::string(40, 'x'));
  flush();
  model.gotoXY(1, 3);
  model.setAttribute(0x1E);
  model.clearToEndOfLine();
  // 0x0E and 0x1E share their low four bits, so the foreground stays as it is and only the
  // background, going from 0 to 1, is sent. It has to precede the erase, which paints with it.
  EXPECT_EQ(flush(), "\r\x1b[44m\x1b[K");
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST_F(EncoderTest, FormFeedClearsInBlackAfterAColouredAttribute) {
  WriteAt(model, 1, 1, 0x1F, std::string(70, 'x'));
  flush();
  model.putByte(0x0C);
  std::string bytes = flush();
  // Only the background goes back to black, as blanks do not show a foreground. The home is sent
  // separately because not every terminal moves its cursor on a clear.
  EXPECT_EQ(bytes, "\x1b[40m\x1b[2J\x1b[H");
  EXPECT_TRUE(ShowsModel(terminal, model));
}

TEST_F(EncoderTest, FormFeedThatChangesNothingSendsNothing) {
  WriteAt(model, 1, 1, 0x07, "x");
  flush();
  model.putByte(0x0C);
  model.putByte(0x0C);
  flush();
  // The screen is already blank with the cursor at home, so the model equals what was sent. The
  // encoder compares states and does not replay operations.
  model.putByte(0x0C);
  EXPECT_EQ(flush(), "");
}

TEST_F(EncoderTest, ScrollAtTheBottomRowSendsALineFeed) {
  for (int row = 1; row <= 25; ++row)
    WriteAt(model, 1, row, 0x07, "line " + std::to_string(row) + std::string(50, '.'));
  flush();
  // Starting in column 1 makes "new" begin there even if a line feed keeps the column.
  model.gotoXY(1, 25);
  Write(model, "\nnew");
  std::string bytes = flush();
  EXPECT_EQ(terminal.scrolls(), 1);
  // Without a real scroll, each of the upper 24 rows would need at least its changed number and a
  // move to it, which cannot fit in 20 bytes.
  EXPECT_LT(bytes.size(), 20u) << bytes;
  EXPECT_TRUE(ShowsModel(terminal, model));
}

// ---- column 80 and the bottom row -------------------------------------------------------

TEST(EncoderColumnEighty, SameScreenWhetherTheTerminalWrapsAtOnceOrLater) {
  for (bool wrapAtOnce : {false, true}) {
    ScreenModel model;
    TerminalEncoder encoder;
    AnsiTerminal terminal({.wrapAtOnce = wrapAtOnce});
    // 81 characters from column 1 cross the right edge once. A terminal that wraps late still
    // waits at column 80 after the last "a", while one that wraps at once is already in the next
    // row.
    WriteAt(model, 1, 1, 0x07, std::string(80, 'a') + "b");
    // Columns 71 to 80 end in the very last cell, where a plain write makes a terminal that wraps
    // at once scroll everything up. Hence the separate check of the scroll count.
    WriteAt(model, 71, 25, 0x1F, std::string(10, 'z'));
    terminal.receive(encoder.flush(model));
    EXPECT_EQ(terminal.scrolls(), 0) << wrapAtOnce;
    EXPECT_TRUE(ShowsModel(terminal, model)) << wrapAtOnce;
  }
}

TEST(EncoderColumnEighty, BlankInTheLastCellErasesInsteadOfWriting) {
  ScreenModel model;
  TerminalEncoder encoder;
  AnsiTerminal terminal({.wrapAtOnce = true});
  WriteAt(model, 75, 25, 0x07, "abcdef");
  terminal.receive(encoder.flush(model));
  // The "f" of "abcdef" sits in column 80. Erasing from there clears that single cell without
  // advancing the cursor, so even a terminal that wraps at once does not scroll.
  WriteAt(model, 80, 25, 0x07, " ");
  std::string bytes = encoder.flush(model);
  terminal.receive(bytes);
  EXPECT_NE(bytes.find("\x1b[K"), std::string::npos) << bytes;
  EXPECT_EQ(terminal.scrolls(), 0);
  EXPECT_TRUE(ShowsModel(terminal, model));
}

// ---- a whole screen within a tight budget ----------------------------------------------

TEST(EncoderFullScreen, FramedScreenWithinBudget) {
  ScreenModel model;
  TerminalEncoder encoder;
  AnsiTerminal terminal;
  // A title row, a framed box of 78 x 20 in two colours, text inside it.
  WriteAt(model, 1, 1, 0x1F, " Veldrin" + std::string(72, ' '));
  // 76 line characters and two corners make the 78 columns of the box, from column 2 to column 79.
  const std::string rule(76, '\xC4');
  WriteAt(model, 2, 3, 0x1B, std::string(1, '\xDA') + rule + "\xBF");
  for (int row = 4; row <= 21; ++row) {
    WriteAt(model, 2, row, 0x1B, "\xB3");
    std::string line = " Line of text number " + std::to_string(row);
    // The padding gives the whole interior, columns 3 to 78, the colour 0x17. Those trailing
    // blanks are what an erase can replace.
    line.resize(76, ' ');
    WriteAt(model, 3, row, 0x17, line);
    WriteAt(model, 79, row, 0x1B, "\xB3");
  }
  WriteAt(model, 2, 22, 0x1B, std::string(1, '\xC0') + rule + "\xD9");
  std::string bytes = encoder.flush(model);
  terminal.receive(bytes);
  EXPECT_TRUE(ShowsModel(terminal, model));
  // About 600 characters that must be sent, and per box row a move, three colour changes
  // (two of them resets, which name both colours), an erase for the blue interior and a move
  // to the right frame (drawing the interior's blanks instead would take about 2,000 bytes).
  EXPECT_LE(bytes.size(), 1600u);
}

TEST(EncoderFullScreen, EveryCellFilledCostsLittleMoreThanItsCharacters) {
  ScreenModel model;
  TerminalEncoder encoder;
  AnsiTerminal terminal;
  for (int row = 1; row <= 25; ++row) {
    std::string text;
    // Neighbouring cells always differ and none is blank, so neither erasing nor skipping can save
    // bytes. Row 1 starts with 'A' + 2, a "C".
    for (int column = 1; column <= 80; ++column) text += static_cast<char>('A' + (row + column) % 26);
    WriteAt(model, 1, row, 0x07, text);
  }
  std::string bytes = encoder.flush(model);
  terminal.receive(bytes);
  EXPECT_TRUE(ShowsModel(terminal, model));
  // This comes to 2,155 bytes, which leaves no room for a colour per cell or for drawing rows
  // twice.
  EXPECT_LE(bytes.size(), 2000u + 25 * 5 + 30);  // the characters, a move per row, the clear
}

// ---- text can never act as a control --------------------------------------------------

struct CharsetCase {
  TerminalCharset charset;
  // Telnet gives the byte 0xFF a meaning of its own, so as data it must be sent doubled.
  bool telnet;
  std::string text;
  std::string expected;  // what the text is sent as
};

TEST(EncoderCharset, EachByteAsItsGlyph) {
  // Some literals are split because a following "b" or "2" would otherwise be read as another
  // digit of the hex escape. In UTF-8 the cell 0xFF goes out as C2 A0, so even the telnet case has
  // nothing to double.
  const CharsetCase cases[] = {
      {TerminalCharset::Cp437, false, "\xC4\xDA\x9B", "\xC4\xDA\x9B"},
      {TerminalCharset::Cp437, false, "A\x1b[2JB", "A<[2JB"},  // ESC shown as its arrow
      {TerminalCharset::Cp437, false, "\x07\x08\x7F", "\xF9\xDB^"},
      {TerminalCharset::Cp437, true,
       "a\xFF"
       "b",
       "a\xFF\xFF"
       "b"},
      {TerminalCharset::Cp437, false,
       "a\xFF"
       "b",
       "a\xFF"
       "b"},
      {TerminalCharset::Utf8, false, "\xC4\xDA\x01\x7F", "\u2500\u250C\u263A\u2302"},
      {TerminalCharset::Utf8, false, "A\x1b[2J\x9B", "A\u2190[2J\u00A2"},
      {TerminalCharset::Utf8, true, "\xFF\x81", "\u00A0\u00FC"},
      {TerminalCharset::Utf8, false, std::string("a\0b", 3), "a b"},
      {TerminalCharset::Legacy8Bit, false,
       "\x9B"
       "2J\x9D"
       "0;t\x84\x80\x9F",
       "c2JY0;taCf"},
      {TerminalCharset::Legacy8Bit, false, "\xC4\xA0\xFE\x7F\x1b", "\xC4\xA0\xFE^<"},
  };
  for (const CharsetCase& test : cases) {
    ScreenModel model;
    TerminalEncoder encoder(test.charset, test.telnet);
    WriteAt(model, 1, 1, 0x07, test.text);
    std::string bytes = encoder.flush(model);
    // A new encoder starts with the clear and ends it at home, exactly where the text begins, so
    // whatever follows that prefix is the text alone.
    EXPECT_EQ(bytes, "\x1b[0;37;40m\x1b[2J\x1b[H" + test.expected) << test.text;
  }
}

TEST(EncoderCharset, ControlBytesInTextNeverReachTheTerminalAsControls) {
  for (TerminalCharset charset : {TerminalCharset::Cp437, TerminalCharset::Utf8}) {
    ScreenModel model;
    TerminalEncoder encoder(charset);
    // The terminal has to decode the same character set that the encoder writes, or its cells and
    // cursor would drift.
    AnsiTerminal terminal({.utf8 = charset == TerminalCharset::Utf8});
    std::string controls;
    for (int byte = 0; byte < 0x20; ++byte) {
      // The model acts on these three itself instead of storing a glyph, so they would move the
      // cursor and spoil the count of cells.
      if (byte != '\n' && byte != '\r' && byte != 0x0C) controls += static_cast<char>(byte);
    }
    // 29 controls and three more bytes fill 32 cells, so the cursor belongs in column 33. Row 1 is
    // left empty to reveal a control that moved the text upwards.
    WriteAt(model, 1, 2, 0x07, controls + "\x7F\x9B\x90");
    terminal.receive(encoder.flush(model));
    EXPECT_EQ(terminal.faults(), "");
    EXPECT_EQ(terminal.row(), 2);
    EXPECT_EQ(terminal.column(), model.cursorColumn());
    EXPECT_EQ(terminal.cell(1, 1).character, ' ');
  }
}

// An 8-bit terminal of another set takes 0x80-0x9F as C1 controls: no cell may send one.
TEST(EncoderCharset, NoCellReachesAnEightBitTerminalAsAHighControl) {
  ScreenModel model;
  TerminalEncoder encoder(TerminalCharset::Legacy8Bit);
  // Four rows of 64 cells cover all 256 byte values; the last row holds 192 to 255. Bytes that
  // move the cursor become spaces so that each row keeps its 64 cells.
  for (int row = 0; row < 4; ++row) {
    std::string text;
    for (int byte = row * 64; byte < row * 64 + 64; ++byte) {
      bool movesTheCursor = byte == '\n' || byte == '\r' || byte == 0x0C;
      text += movesTheCursor ? ' ' : static_cast<char>(byte);
    }
    WriteAt(model, 1, row + 1, 0x07, text);
  }
  std::string bytes = encoder.flush(model);
  for (unsigned char byte : bytes) EXPECT_FALSE(byte >= 0x80 && byte < 0xA0) << std::hex << int{byte};
  AnsiTerminal terminal(AnsiTerminal::Habits{});
  // The cells are not compared with the model, because this character set replaces some glyphs by
  // lookalikes, such as "c" for 0x9B. Faults and cursor still show whether each cell cost one
  // column.
  terminal.receive(bytes);
  EXPECT_EQ(terminal.faults(), "");
  EXPECT_EQ(terminal.row(), model.cursorRow()) << "one byte per cell, so the cursor is where it was drawn";
  EXPECT_EQ(terminal.column(), model.cursorColumn());
}

// ---- the terminal always ends up showing the model -------------------------------------

// Random edits of every kind, flushed now and then, on terminals of every habit.
TEST(EncoderProperty, TerminalShowsTheModelAfterEveryFlush) {
  const AnsiTerminal::Habits habitsList[] = {{},
                                             {.wrapAtOnce = true},
                                             {.lineFeedReturns = true},
                                             {.clearHomes = true},
                                             {.utf8 = true, .wrapAtOnce = true},
                                             {.defaultAttribute = 0x70}};
  for (const AnsiTerminal::Habits& habits : habitsList) {
    // The same seed for each terminal repeats the same edits and flush points, so a failing step
    // can be reached again and compared between habits.
    std::mt19937 random(1234);
    ScreenModel model;
    TerminalEncoder encoder(habits.utf8 ? TerminalCharset::Utf8 : TerminalCharset::Cp437);
    AnsiTerminal terminal(habits);
    const uint8_t attributes[] = {0x07, 0x1F, 0x17, 0x1E, 0x8C, 0x70, 0x0F, 0x4E};
    for (int step = 0; step < 3000; ++step) {
      switch (random() % 9) {
        case 0:
          // Columns run from 0 to 81 and rows from 0 to 26, one beyond each edge, so moves outside
          // the screen are tried as well.
          model.gotoXY(static_cast<int>(random() % 82), static_cast<int>(random() % 27));
          break;
        case 1:
          model.setAttribute(attributes[random() % 8]);
          break;
        case 2:
          model.clearToEndOfLine();
          break;
        case 3:
          // One step in 180 clears the screen, about 17 times in 3,000 steps. More would leave it
          // too empty to test much.
          if (random() % 20 == 0) model.putByte(0x0C);
          break;
        case 4:
          model.putByte('\n');
          break;
        default: {
          // A CP437 terminal gets lookalikes for the control glyphs: those are checked apart.
          uint8_t byte = static_cast<uint8_t>(random() % 4 == 0 ? random() % 256 : 'a' + random() % 26);
          // ShowsModel compares exact characters, so a lookalike such as 0xF9 for 0x07 would be
          // reported as a difference.
          if (!habits.utf8 && (byte < 0x20 || byte == 0x7F)) byte = '#';
          model.putByte(byte);
        }
      }
      // About five edits gather between flushes, so one flush often has to combine moves, colours,
      // erases and scrolls.
      if (random() % 5 == 0) {
        terminal.receive(encoder.flush(model));
        ASSERT_TRUE(ShowsModel(terminal, model)) << "step " << step << " utf8 " << habits.utf8 << " wrap "
                                                 << habits.wrapAtOnce << " lf " << habits.lineFeedReturns;
      }
    }
  }
}

// Every attribute after every kind of state the terminal may be in, on terminals whose own
// colours are not white on black: each cell, text or blank, shows the model's colours, so
// nothing was left to the terminal's defaults.
TEST(EncoderColours, NoCellIsLeftToTheTerminalsDefaultColours) {
  const uint8_t palettes[] = {0x70, 0x25};  // black on white; green on red
  const std::optional<uint8_t> priors[] = {std::nullopt, 0x07, 0x0F, 0x1F, 0x17, 0x70, 0x8C, 0x00};
  for (uint8_t palette : palettes) {
    for (const std::optional<uint8_t>& prior : priors) {
      for (int attribute = 0; attribute <= 0xFF; ++attribute) {
        ScreenModel model;
        TerminalEncoder encoder;
        AnsiTerminal terminal({.defaultAttribute = palette});
        // Without a prior attribute the next flush is the first one and includes the clear; with
        // one, the encoder has to change over from colours it already set.
        if (prior) {
          WriteAt(model, 1, 1, *prior, "p");
          terminal.receive(encoder.flush(model));
        }
        // The text covers columns 2 to 5 with two blanks inside, and the erase colours the row
        // from column 6. Drawn blanks and erased ones are thus both checked.
        WriteAt(model, 2, 1, static_cast<uint8_t>(attribute), "x  y");
        model.clearToEndOfLine();
        WriteAt(model, 1, 2, static_cast<uint8_t>(attribute), "z");
        terminal.receive(encoder.flush(model));
        ASSERT_TRUE(ShowsModel(terminal, model))
            << "attribute " << attribute << " after " << (prior ? std::to_string(*prior) : "nothing")
            << " on default colours " << int(palette);
      }
    }
  }
}

TEST(EncoderProperty, ForgetRepaintsTheWholeScreen) {
  ScreenModel model;
  TerminalEncoder encoder;
  WriteAt(model, 10, 10, 0x1F, "kept");
  encoder.flush(model);
  // Without this the second flush would be empty, since the discarded first one counts as shown,
  // and the fresh terminal would stay blank.
  encoder.forget();
  AnsiTerminal fresh;
  fresh.receive(encoder.flush(model));
  EXPECT_TRUE(ShowsModel(fresh, model));
}

}  // namespace
