// SPDX-License-Identifier: MIT
// A rectangle of the screen that shows a text with word wrap, lets the caller move a cursor
// through it and change it, draws a frame around itself and rewrites only what changed. It
// is put together from its parts: the text (with the cursor and the editing operations), the
// row layout, the view that draws, the key source, and the word replacement that typing
// goes through. Every window on the message screens is one of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/row_layout.hpp"
#include "editor/window_text.hpp"
#include "editor/window_view.hpp"
#include "editor/word_replacement.hpp"
#include "term/terminal_input.hpp"
#include "term/terminal_output.hpp"

class EditWindow {
 public:
  static constexpr uint16_t MaximumBufferSize = WindowText::MaximumBufferSize;

  EditWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, const char* initialText);
  ~EditWindow() = default;
  EditWindow(const EditWindow&) = delete;
  EditWindow& operator=(const EditWindow&) = delete;

  // ---- the parts: the text, the rows and the view to look at, the streams to set up ----
  const WindowText& text() const { return content; }
  const RowLayout& rows() const { return rowLayout; }
  const WindowView& view() const { return windowView; }
  TerminalOutput& output() { return outputStream; }
  TerminalInput& input() { return inputStream; }

  // ---- whole text, geometry, colours and frame ----
  uint16_t setText(const char* newText);  // 0 success, 1 out of memory
  uint16_t setBounds(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                     bool clearFirst);  // 0 success, 1 refused
  char* getText() { return content.buffer(); }
  uint16_t setCursor(TextOffset offset) { return content.setCursor(offset) ? 0 : 1; }
  bool isFailed() const { return failed; }
  void setTextColor(uint8_t attribute) { windowView.setTextColor(attribute); }
  void setEditable(bool flag) { content.setEditable(flag); }
  void setFrameStyle(int16_t style) { windowView.setFrameStyle(style); }
  void setFrameColorTopLeft(uint8_t attribute) { windowView.setFrameColorTopLeft(attribute); }
  void setFrameColorBottomRight(uint8_t attribute) { windowView.setFrameColorBottomRight(attribute); }

  // ---- drawing ----
  void redraw();  // frame, every row, cursor
  void drawFrame() { windowView.drawFrame(); }
  void placeCursor() { windowView.placeCursor(rowLayout.cursorCol(), rowLayout.cursorWindowRow()); }

  // ---- keys: every editing operation is reached through its key ----
  uint16_t pollKey();  // a key code or 0; never waits
  // The key's operation (a key without one changes nothing), then the changed spans drawn.
  void handleKey(uint16_t key);
  void runUntilEscape();

  // ---- message text in and out ----
  // The body of a received message as the text; `fileSize` is the size of its file, which the
  // text buffer is measured by. 0 loaded, 1 failed (the window is then failed).
  uint16_t loadMessage(std::string_view body, size_t fileSize);
  int16_t appendToFile(const char* path);  // 0, or -1 when writing fails

  // Checks the window's invariants (text length, cursor range and display row, increasing
  // row starts up to lastRow, row images exactly `width` long); returns "" or what is broken.
  std::string invariantViolation() const;

 protected:
  WordReplacement& wordReplacement() { return replacement; }
  const WordReplacement& wordReplacement() const { return replacement; }
  void colourQuotedRows(uint8_t attribute) { windowView.colourQuotedRows(attribute); }

 private:
  // A new row index has an entry per ten bytes of the text buffer (of the body, when loaded).
  static constexpr uint32_t RowsPerIndexEntry = 10;

  // ---- layout and drawing ----
  // Lays the rows out; ends the door when the row index cannot grow.
  void layout();
  void renderRows();  // layout, then the row images from the top row
  void refresh();     // re-layout, rewrite only what changed, cursor
  void clearArea() { windowView.clearArea(); }

  // ---- editing operations, one per key ----
  void insertChar(uint8_t character);  // through the word replacement
  void backspace();
  void deleteChar();
  void cursorLeft();
  void cursorRight();
  void toggleInsert() { content.toggleInsert(); }
  void cursorDown();
  void cursorUp();
  void pageDown();
  void pageUp();
  void enterKey();
  void cursorHome();
  void cursorEnd();
  void deleteLine();
  void deleteWord();

  bool canEdit() const { return !failed && content.editable(); }
  bool createIndexForText();
  void moveToRow(TextRow row, Column column);
  Column columnFromRowStart() const;
  void drawRows(bool everyRow);

  TerminalOutput outputStream;
  TerminalInput inputStream;
  WindowText content;
  RowLayout rowLayout;
  WindowView windowView{outputStream};
  WordReplacement replacement;
  bool failed = false;  // an allocation failed; a failed window reads no keys
};
