#include "editor/edit_window.hpp"

#include <algorithm>
#include <cstring>

#include "editor/window_memory.hpp"

namespace {

constexpr uint16_t BufferReserve = 1025;                           // free room a new text buffer starts with
constexpr uint16_t SetTextExtraBytes = 1024;                       // setText allocates this beyond bufferSize
constexpr size_t LongestText = EditWindow::MaximumBufferSize - 1;  // offsets stay below NoRow

uint16_t BoundedLength(const char* source) {
  return static_cast<uint16_t>(std::min(std::strlen(source), LongestText));
}

// The length plus the reserve, saturating at the largest buffer: in 16 bits the sum would
// wrap for long texts and the buffer would come out smaller than the text.
uint16_t BufferSizeFor(uint16_t length) {
  return static_cast<uint16_t>(
      std::min<uint32_t>(uint32_t{length} + BufferReserve, EditWindow::MaximumBufferSize));
}

}  // namespace

EditWindow::EditWindow(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                       const char* initialText) {
  failed = 0;
  const uint16_t length = BoundedLength(initialText);
  bufferSize = BufferSizeFor(length);
  rowCapacity = bufferSize / 10;
  const bool textAllocated = allocateText(bufferSize);
  const bool indexAllocated = allocateRowIndex();
  if (!textAllocated || !indexAllocated) failed = 1;
  if (textAllocated) copyText(initialText, length);
  placeAt(newLeft, newTop, newRight, newBottom);
  cursor = 0;
  cursorLine = 0;
  scrollUpRow = scrollDownRow = static_cast<uint16_t>((height - 1) / 2);
  topMargin = bottomMargin = static_cast<uint16_t>(scrollDownRow / 2);
  insertMode = 1;
  editable = 1;
  TerminalOutput::setMode(HostMode);
  TerminalOutput::setFlags(ToTerminal);
  TerminalInput::setMode(HostMode);
  TerminalInput::setFlags(FromKeyboard);
  topOffset = 0;
  textColor = 0x75;
  framePadded = 1;
  frameStyle = -1;
  frameColorTopLeft = 0x78;
  frameColorBottomRight = 0x7F;
}

EditWindow::~EditWindow() {
  releaseRowBuffers();
  releaseTextAndIndex();
}

void EditWindow::allocateRowBuffers() {
  rowImage = static_cast<char**>(WindowAllocate(size_t{height} * sizeof(char*)));
  shownRow = static_cast<char**>(WindowAllocate(size_t{height} * sizeof(char*)));
  if (rowImage == nullptr || shownRow == nullptr) failed = 1;
  for (uint16_t row = 0; row < height; ++row) {
    if (rowImage != nullptr) {
      rowImage[row] = static_cast<char*>(WindowAllocate(size_t{width} + 1));
      if (rowImage[row] == nullptr) failed = 1;
    }
    if (shownRow != nullptr) {
      shownRow[row] = static_cast<char*>(WindowAllocate(size_t{width} + 1));
      if (shownRow[row] == nullptr) {
        failed = 1;
      } else {
        std::memset(shownRow[row], 0, size_t{width} + 1);
      }
    }
  }
}

void EditWindow::releaseRowBuffers() {
  for (uint16_t row = 0; row < height; ++row) {
    if (rowImage != nullptr) WindowRelease(rowImage[row]);
    if (shownRow != nullptr) WindowRelease(shownRow[row]);
  }
  WindowRelease(rowImage);
  WindowRelease(shownRow);
  rowImage = nullptr;
  shownRow = nullptr;
}

bool EditWindow::allocateText(size_t bytes) {
  text = static_cast<char*>(WindowAllocate(bytes));
  if (text == nullptr) return false;
  textBufferBytes = static_cast<uint32_t>(bytes);
  text[0] = '\0';
  return true;
}

bool EditWindow::allocateRowIndex() {
  rowStart = static_cast<uint16_t*>(WindowAllocate(size_t{rowCapacity} * sizeof(uint16_t)));
  if (rowStart == nullptr) return false;
  std::fill_n(rowStart, rowCapacity, NoRow);
  return true;
}

void EditWindow::copyText(const char* source, uint16_t length) {
  std::memcpy(text, source, length);
  text[length] = '\0';
  textLength = length;
}

void EditWindow::placeAt(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom) {
  left = newLeft;
  top = newTop;
  right = newRight;
  bottom = newBottom;
  width = static_cast<uint16_t>(right - left + 1);
  height = static_cast<uint16_t>(bottom - top + 1);
  allocateRowBuffers();
}

void EditWindow::releaseTextAndIndex() {
  WindowRelease(text);
  WindowRelease(rowStart);
  text = nullptr;
  rowStart = nullptr;
  textBufferBytes = 0;
  textLength = 0;
}

uint16_t EditWindow::setText(const char* newText) {
  failed = 1;
  releaseTextAndIndex();
  const uint16_t length = BoundedLength(newText);
  bufferSize = BufferSizeFor(length);
  rowCapacity = bufferSize / 10;
  if (!allocateText(size_t{bufferSize} + SetTextExtraBytes)) return 1;
  if (!allocateRowIndex()) return 1;
  failed = 0;
  copyText(newText, length);
  // A new text starts at its top: an old cursor or row number would point into the old one.
  cursor = 0;
  cursorLine = 0;
  topRow = 0;
  topOffset = 0;
  redraw();
  return 0;
}

uint16_t EditWindow::setBounds(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                               uint8_t clearFirst) {
  if (newLeft < 0 || newRight <= newLeft || newTop < 0 || newBottom < newTop) return 1;
  if (clearFirst != 0) clearArea();
  releaseRowBuffers();
  placeAt(newLeft, newTop, newRight, newBottom);
  // The row numbers belong to the old width: the next layout starts again from the top.
  cursorLine = 0;
  topRow = 0;
  topOffset = 0;
  redraw();
  return 0;
}

void EditWindow::clearArea() {
  if (!hasDrawableRows()) return;
  blankRowImages();
  for (uint16_t row = 0; row < height; ++row) {
    gotoXY(left, static_cast<int16_t>(top + row));
    putString(rowImage[row]);
  }
}

uint16_t EditWindow::setCursor(uint16_t offset) {
  if (offset > textLength) return 1;
  cursor = offset;
  return 0;
}

void EditWindow::blankRowImages() {
  for (uint16_t row = 0; row < height; ++row) {
    std::memset(rowImage[row], ' ', width);
    rowImage[row][width] = '\0';
  }
}

bool EditWindow::hasDrawableRows() const {
  if (rowImage == nullptr || shownRow == nullptr) return false;
  for (uint16_t row = 0; row < height; ++row) {
    if (rowImage[row] == nullptr || shownRow[row] == nullptr) return false;
  }
  return true;
}

std::string EditWindow::invariantViolation() const {
  if (text == nullptr || rowStart == nullptr) return failed != 0 ? "" : "buffers missing but not failed";
  if (std::strlen(text) != textLength) return "textLength differs from the text's length";
  if (textLength >= textBufferBytes) return "text does not fit its buffer";
  if (cursor > textLength) return "cursor beyond the text";
  // A saturated capacity counts less than the block holds.
  if (uint32_t{lastRow} + 2 >= rowCapacity && rowCapacity != 0xFFFF)
    return "row index too small for its markers";
  if (rowStart[0] != 0) return "row 0 does not start at 0";
  for (uint32_t row = 1; row <= lastRow; ++row) {
    // Only a text that begins with a newline has two rows starting at 0.
    bool emptyFirstRow = row == 1 && rowStart[1] == 0 && text[0] == '\n';
    if (rowStart[row] <= rowStart[row - 1] && !emptyFirstRow) return "row starts not increasing";
    if (rowStart[row] > textLength) return "row start beyond the text";
  }
  if (rowStart[lastRow + 1] != NoRow || rowStart[lastRow + 2] != NoRow) return "row markers missing";
  if (cursorLine > lastRow) return "cursor row beyond the last row";
  if (cursorRow >= height) return "cursor's display row outside the window";
  if (!hasDrawableRows()) return failed != 0 ? "" : "row buffers missing but not failed";
  for (uint16_t row = 0; row < height; ++row) {
    if (std::strlen(rowImage[row]) != width) return "row image not exactly width long";
  }
  return "";
}
