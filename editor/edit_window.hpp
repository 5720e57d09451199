// A rectangle of the screen that shows a text with word wrap, lets the caller move a
// cursor through it and change it, draws a frame around itself and rewrites only what
// changed. The base of every window on the message screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/row_scan.hpp"
#include "term/terminal_input.hpp"
#include "term/terminal_output.hpp"

class EditWindow : public TerminalOutput, public TerminalInput {
 public:
  // Row index entry of a row that does not exist. Real row starts never exceed 65,534.
  static constexpr uint16_t NoRow = 0xFFFF;
  static constexpr uint16_t MaximumBufferSize = 65535;

  EditWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, const char* initialText);
  virtual ~EditWindow();
  EditWindow(const EditWindow&) = delete;
  EditWindow& operator=(const EditWindow&) = delete;

  // ---- virtual operations, in the order of the table ----
  virtual void refresh();                         // re-layout, rewrite what changed
  virtual void insertChar(uint8_t character);     // insert or overwrite at the cursor
  virtual void redraw();                          // frame, every row, cursor
  virtual uint16_t onOtherKey(uint16_t key) = 0;  // a key handleKey does not know

  // ---- object: whole text, geometry, accessors ----
  uint16_t setText(const char* newText);  // 0 success, 1 out of memory
  uint16_t setBounds(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                     uint8_t clearFirst);  // 0 success, 1 refused
  void clearArea();
  char* getText() { return text; }
  uint16_t setCursor(uint16_t offset);  // 0 success, 1 offset beyond textLength
  uint8_t isFailed() const { return failed; }
  uint32_t textBufferSize() const { return textBufferBytes; }  // bytes allocated for `text`
  void setTextColor(uint8_t attribute) { textColor = attribute; }
  void setEditable(uint8_t flag) { editable = flag; }
  void setFrameStyle(int16_t style) { frameStyle = style; }
  int16_t getFrameStyle() const { return frameStyle; }
  void setFrameColorTopLeft(uint8_t attribute) { frameColorTopLeft = attribute; }
  uint8_t getFrameColorTopLeft() const { return static_cast<uint8_t>(frameColorTopLeft); }
  void setFrameColorBottomRight(uint8_t attribute) { frameColorBottomRight = attribute; }
  uint8_t getFrameColorBottomRight() const { return static_cast<uint8_t>(frameColorBottomRight); }

  // ---- row layout and word wrap ----
  uint16_t layout();  // rebuilds rowStart, finds the cursor's row and column, scrolls
  void renderRows();  // blanks the row images, layout, fills them from topOffset

  // ---- drawing ----
  void drawFrame();
  void placeCursor();
  void commitRows();

  // ---- editing operations ----
  void backspace();
  void deleteChar();
  void cursorLeft();
  void cursorRight();
  void toggleInsert();
  void cursorDown();
  void cursorUp();
  void pageDown();
  void pageUp();
  void enterKey();
  void cursorHome();
  void cursorEnd();
  void deleteLine();
  void deleteWord();

  // ---- keys ----
  uint16_t pollKey();  // a key code or 0; never waits
  void handleKey(uint16_t key);
  void runUntilEscape();

  // ---- message text in and out ----
  // Takes a received message's body as the text, CR LF already one newline; `fileSize` is the
  // size of the whole file it came from, which sizes the buffer. 0 loaded, 1 failed.
  uint16_t loadMessage(std::string_view body, size_t fileSize);
  int16_t appendToFile(const char* path);  // 0, or -1 when writing fails

  // Checks the window's invariants (text length, cursor range, increasing row starts up to
  // lastRow, row images exactly `width` long); returns "" or what is broken.
  std::string invariantViolation() const;

  // ---- fields, in declaration order ----
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
  uint16_t* rowStart = nullptr;
  uint8_t textColor = 0x75;
  uint16_t topOffset = 0;
  uint16_t cursorRow = 0;
  uint16_t cursorCol = 0;
  uint16_t lastRow = 0;
  uint16_t cursorLine = 0;
  uint16_t width;
  uint16_t height;
  uint16_t scrollUpRow;
  uint16_t scrollDownRow;
  uint16_t topMargin;
  uint16_t bottomMargin;
  char** rowImage = nullptr;
  char** shownRow = nullptr;
  uint16_t bufferSize;
  uint16_t rowCapacity;
  uint8_t editable = 1;
  uint8_t insertMode = 1;
  int16_t frameStyle = -1;
  uint16_t frameColorTopLeft = 0x78;
  uint16_t frameColorBottomRight = 0x7F;
  uint8_t framePadded = 1;
  char* text = nullptr;
  uint16_t textLength = 0;
  uint8_t failed = 0;
  uint16_t cursor = 0;

 protected:
  // Drawing steps shared with QuoteWindow.
  bool hasDrawableRows() const;  // every row buffer exists, so the rows can be drawn
  // Writes every row image, or only the columns that differ from what is shown, in the
  // text colour; a subclass that colours rows of its own writes them its own way.
  virtual void writeRows(bool everyRow);
  // Columns first..last bound what differs between row image and shown row; false if nothing.
  bool changedSpan(uint16_t row, uint16_t& first, uint16_t& last) const;
  void writeRowSpan(uint16_t row, uint16_t first, uint16_t last);

  // Bytes actually allocated for `text`, which bufferSize does not always tell (setText
  // allocates 1,024 more). Whatever allocates or grows the text buffer keeps it current.
  uint32_t textBufferBytes = 0;

 private:
  uint16_t topRow = 0;  // the row shown on the window's top display row, whose start is topOffset

  void allocateRowBuffers();
  void releaseRowBuffers();
  void releaseTextAndIndex();
  // The text buffer and the row index of rowCapacity entries (all NoRow); false when the
  // allocation fails, the pointer then null. textBufferBytes follows the text buffer.
  bool allocateText(size_t bytes);
  bool allocateRowIndex();
  void copyText(const char* source, uint16_t length);  // length bytes and the terminator
  // Sets the rectangle and its size, then allocates the row buffers for that size.
  void placeAt(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom);
  void blankRowImages();  // each row image `width` blanks; needs hasDrawableRows()
  // Lays out and writes the rows, then places the cursor; nothing without the buffers.
  void drawRows(bool everyRow);
  struct LayoutScan;
  struct RenderScan;
  void growRowIndex(uint32_t wantedEntries, const char* outOfMemoryText);
  uint16_t layoutStartRow();
  void finishRows(const RowScan& scan, uint32_t cursorRowNumber);
  void findTopRow();
};
