// Moving a window's text between memory and a message file: loading a received body after
// the two header lines, and appending the written text to a file the sender just began.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "editor/dos_text_file.hpp"
#include "editor/edit_window.hpp"

namespace {

constexpr size_t HeaderLineBuffer = 80;  // each header line is skipped as at most 79 characters
constexpr size_t ExtraBufferBytes = 1024;
constexpr uint8_t Filler = 0xFF;  // bytes some writers leave at the end of a body

// The whole size on disk: a body of 65,024 characters with CR LF line ends can pass 65,535.
uint64_t FileSize(const char* path) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<uint64_t>(size);
}

void DropTrailingFiller(EditWindow& window) {
  while (window.textLength > 0 && static_cast<uint8_t>(window.text[window.textLength - 1]) == Filler) {
    --window.textLength;
    window.text[window.textLength] = '\0';
  }
}

}  // namespace

uint16_t EditWindow::loadMessage(const char* path) {
  const uint64_t size = FileSize(path);
  DosTextFile file(path, DosTextFile::Mode::Read);
  if (!file.isOpen()) return 1;

  bufferSize = static_cast<uint16_t>(std::min<uint64_t>(size, MaximumBufferSize));
  failed = 1;
  releaseTextAndIndex();
  cursor = 0;
  if (!allocateText(size_t{bufferSize} + ExtraBufferBytes)) return 1;
  failed = 0;

  char header[HeaderLineBuffer];
  file.readLine(header, sizeof header);
  file.readLine(header, sizeof header);
  // Offsets are 16-bit: at most 65,534 characters, which holds every body a window can write.
  const size_t limit = std::min<size_t>(bufferSize, MaximumBufferSize - 1u);
  const size_t read = file.readBlock(text, limit);
  text[read] = '\0';
  textLength = static_cast<uint16_t>(std::strlen(text));

  // The layout writes entry 0 before it grows the index, so even a short body gets one.
  rowCapacity = static_cast<uint16_t>(std::max<size_t>(read / 10, 1));
  if (!allocateRowIndex()) {
    failed = 1;
    return 1;
  }
  DropTrailingFiller(*this);
  cursorLine = 0;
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
