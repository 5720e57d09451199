// SPDX-License-Identifier: MIT
#include "base/dos_text_file.hpp"

#include <algorithm>

#include "base/file_bytes.hpp"

// Another line or user may have put anything under a name the door reads: a symlink, a FIFO
// or a device is no file at all.
DosTextFile::DosTextFile(const char* path, Mode mode) {
  if (mode == Mode::Append) {
    file = std::fopen(path, "ab");
    return;
  }
  file = StreamOver(OpenRegularFile(path), "rb");
}

DosTextFile::~DosTextFile() { close(); }

bool DosTextFile::close() {
  if (file == nullptr) return true;
  const bool closed = std::fclose(file) == 0;
  // Cleared even after a failed fclose, which ends the stream all the same; the destructor's call
  // then finds nothing to close.
  file = nullptr;
  return closed;
}

std::string TextFromDosBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A CR that ends the bytes stays, since no LF can be seen after it; readMore therefore
    // withholds such a CR.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

std::string DosBytesFromText(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (const char character : text) {
    if (character == '\n') bytes += '\r';
    bytes += character;
  }
  return bytes;
}

bool DosTextFile::readMore() {
  char block[4096];
  const size_t count = std::fread(block, 1, sizeof block, file);
  if (count == 0 && !heldBackCr) return false;
  std::string bytes = heldBackCr ? "\r" : "";
  bytes.append(block, count);
  // When one block ends in CR and the next starts with LF, the two are joined again and become one
  // newline. At the end of the file count is 0, so a last lone CR is handed out.
  heldBackCr = count > 0 && bytes.back() == '\r';
  if (heldBackCr) bytes.pop_back();
  pending += TextFromDosBytes(bytes);
  return true;
}

bool DosTextFile::readLine(char* buffer, size_t size) {
  if (size == 0) return false;
  const size_t most = size - 1;
  size_t newline = pending.find('\n');
  while (newline == std::string::npos && pending.size() < most && readMore()) newline = pending.find('\n');
  // A longer line comes in pieces: with size 5, "abcdefg" and its newline give "abcd", then "efg"
  // with the newline.
  const size_t count = std::min(most, newline == std::string::npos ? pending.size() : newline + 1);
  pending.copy(buffer, count);
  pending.erase(0, count);
  buffer[count] = '\0';
  return count > 0;
}

bool DosTextFile::writeText(const char* text) {
  const std::string bytes = DosBytesFromText(text);
  // Flushed at once, so that a failed write shows here and not first in close.
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}
