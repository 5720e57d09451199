// SPDX-License-Identifier: MIT
#include "editor/window_text.hpp"

#include <algorithm>
#include <cstring>

#include "editor/window_array.hpp"

namespace {

constexpr uint32_t BufferReserve = 1025;          // free room a new text buffer starts with
constexpr uint32_t ReplacementExtraBytes = 1024;  // a replaced or loaded text gets this beyond its size
constexpr uint32_t LongestText = WindowText::MaximumBufferSize - 1;  // offsets stay below the row marker
constexpr uint32_t GrowthMargin = 512;  // the buffer grows when fewer bytes than this are free
constexpr uint32_t GrowthStep = 1024;
constexpr uint32_t LastStepBelowCeiling = 0xFBFF;  // above this the buffer goes to the ceiling
constexpr uint8_t Filler = 0xFF;                   // bytes some writers leave at the end of a body

// The length plus the reserve, saturating at the largest buffer: in 16 bits the sum would
// wrap for long texts and the buffer would come out smaller than the text.
uint16_t BufferSizeFor(size_t length) {
  return static_cast<uint16_t>(std::min<size_t>(length + BufferReserve, WindowText::MaximumBufferSize));
}

}  // namespace

WindowText::~WindowText() { release(); }

void WindowText::release() {
  characters.release();
  textLength = TextOffset{};
}

bool WindowText::allocate(size_t bytes) {
  release();
  if (!characters.allocate(bytes)) return false;
  characters[0] = '\0';
  return true;
}

void WindowText::copyIn(const char* source, size_t length) {
  std::memcpy(characters.data(), source, length);
  characters[length] = '\0';
  textLength = TextOffset(length);
}

bool WindowText::create(const char* initial) {
  const size_t length = std::min<size_t>(std::strlen(initial), LongestText);
  countedSize = BufferSizeFor(length);
  if (!allocate(countedSize)) return false;
  copyIn(initial, length);
  return true;
}

bool WindowText::replace(const char* newText) {
  const size_t length = std::min<size_t>(std::strlen(newText), LongestText);
  countedSize = BufferSizeFor(length);
  if (!allocate(size_t{countedSize} + ReplacementExtraBytes)) return false;
  copyIn(newText, length);
  cursorOffset = TextOffset{};
  return true;
}

std::optional<size_t> WindowText::takeBody(std::string_view body, size_t fileSize) {
  countedSize = static_cast<uint16_t>(std::min<size_t>(fileSize, MaximumBufferSize));
  cursorOffset = TextOffset{};
  if (!allocate(size_t{countedSize} + ReplacementExtraBytes)) return std::nullopt;
  // Offsets are 16-bit: at most 65,534 characters, which holds every body a window can write.
  const size_t taken = std::min({body.size(), size_t{countedSize}, size_t{LongestText}});
  copyIn(body.data(), taken);
  textLength = TextOffset(std::strlen(characters.data()));  // up to a zero byte in the body
  while (textLength > TextOffset{} && static_cast<uint8_t>(characters[textLength.value() - 1]) == Filler)
    characters[(--textLength).value()] = '\0';
  return taken;
}

bool WindowText::setCursor(TextOffset offset) {
  if (offset > textLength) return false;
  cursorOffset = offset;
  return true;
}

// Makes room for one more character. False when the character must be dropped: the buffer
// is at its ceiling or did not grow; the text is whole either way.
bool WindowText::roomForOneMore() {
  if (textLength.value() + GrowthMargin <= countedSize) return true;
  if (countedSize == MaximumBufferSize) return false;
  const uint32_t grown = countedSize > LastStepBelowCeiling ? MaximumBufferSize : countedSize + GrowthStep;
  if (!characters.resize(grown)) return false;
  countedSize = static_cast<uint16_t>(grown);
  return true;
}

void WindowText::insert(char character) {
  if (!changeable) return;
  if (inserting) {
    if (!roomForOneMore()) return;
    const size_t at = cursorOffset.value();
    std::memmove(characters.data() + at + 1, characters.data() + at,
                 size_t{(textLength - cursorOffset).value()} + 1u);
    ++textLength;
  } else if (cursorOffset == textLength) {
    if (!roomForOneMore()) return;
    characters[cursorOffset.value() + 1] = '\0';
    ++textLength;
  }
  characters[cursorOffset.value()] = character;  // in overwrite mode over a newline too, joining two lines
  ++cursorOffset;
}

// Removes the characters from `from` up to `to`, the terminator moving along.
void WindowText::remove(TextOffset from, TextOffset to) {
  if (!changeable) return;
  std::memmove(characters.data() + from.value(), characters.data() + to.value(),
               size_t{(textLength - to).value()} + 1u);
  textLength = textLength - (to - from);
}

void WindowText::backspace() {
  if (!changeable || cursorOffset == TextOffset{}) return;
  --cursorOffset;
  if (inserting) {
    remove(cursorOffset, cursorOffset + OneColumn);
  } else {
    characters[cursorOffset.value()] = ' ';
  }
}

void WindowText::deleteForward() {
  if (cursorOffset < textLength) remove(cursorOffset, cursorOffset + OneColumn);
}

// The word from the cursor on goes, and the blank or newline that ends it.
void WindowText::deleteWord() {
  TextOffset end = cursorOffset;
  while (end < textLength && at(end) != ' ' && at(end) != '\n') ++end;
  if (end < textLength) ++end;
  if (end > cursorOffset) remove(cursorOffset, end);
}

void WindowText::moveLeft() {
  if (cursorOffset > TextOffset{}) --cursorOffset;
}

void WindowText::moveRight() {
  if (cursorOffset < textLength) ++cursorOffset;
}

std::string WindowText::invariantViolation() const {
  if (std::strlen(characters.data()) != textLength.value())
    return "textLength differs from the text's length";
  if (textLength.value() >= characters.size()) return "text does not fit its buffer";
  if (cursorOffset > textLength) return "cursor beyond the text";
  return "";
}
