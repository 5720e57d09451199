// Moving a window's text between memory and a message file: taking a received body as the
// text, and appending the written text to a file the sender just began.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "editor/dos_text_file.hpp"
#include "editor/edit_window.hpp"

namespace {

constexpr size_t ExtraBufferBytes = 1024;
constexpr uint8_t Filler = 0xFF;  // bytes some writers leave at the end of a body

void DropTrailingFiller(EditWindow& window) {
  while (window.textLength > 0 && static_cast<uint8_t>(window.text[window.textLength - 1]) == Filler) {
    --window.textLength;
    window.text[window.textLength] = '\0';
  }
}

}  // namespace

uint16_t EditWindow::loadMessage(std::string_view body, size_t fileSize) {
  bufferSize = static_cast<uint16_t>(std::min<size_t>(fileSize, MaximumBufferSize));
  failed = 1;
  releaseTextAndIndex();
  cursor = 0;
  if (!allocateText(size_t{bufferSize} + ExtraBufferBytes)) return 1;
  failed = 0;

  // Offsets are 16-bit: at most 65,534 characters, which holds every body a window can write.
  const size_t taken = std::min({body.size(), size_t{bufferSize}, size_t{MaximumBufferSize} - 1u});
  std::memcpy(text, body.data(), taken);
  text[taken] = '\0';
  textLength = static_cast<uint16_t>(std::strlen(text));

  // The layout writes entry 0 before it grows the index, so even a short body gets one.
  rowCapacity = static_cast<uint16_t>(std::max<size_t>(taken / 10, 1));
  if (!allocateRowIndex()) {
    failed = 1;
    return 1;
  }
  DropTrailingFiller(*this);
  cursorLine = 0;
  topRow = 0;
  topOffset = 0;
  return 0;
}

int16_t EditWindow::appendToFile(const char* path) {
  DosTextFile file(path, DosTextFile::Mode::Append);
  if (!file.isOpen()) return 0;
  const bool written = text == nullptr || file.writeText(text);
  const bool closed = file.close();
  return written && closed ? 0 : -1;
}
