// SPDX-License-Identifier: MIT
#include "base/dos_text_file.hpp"

#include <unistd.h>

#include <cstring>

#include "base/file_bytes.hpp"

// Another line or user may have put anything under a name the door reads: a symlink, a FIFO
// or a device is no file at all.
DosTextFile::DosTextFile(const char* path, Mode mode) {
  if (mode == Mode::Append) {
    file = std::fopen(path, "ab");
    return;
  }
  const int descriptor = OpenRegularFile(path);
  if (descriptor < 0) return;
  file = fdopen(descriptor, "rb");
  if (file == nullptr) ::close(descriptor);
}

DosTextFile::~DosTextFile() { close(); }

bool DosTextFile::close() {
  if (file == nullptr) return true;
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  return closed;
}

int DosTextFile::readCharacter() {
  const int character = std::getc(file);
  if (character != '\r') return character;
  const int next = std::getc(file);
  if (next == '\n') return '\n';
  if (next != EOF) std::ungetc(next, file);
  return '\r';  // a CR on its own stays what it is
}

bool DosTextFile::readLine(char* buffer, size_t size) {
  if (size == 0) return false;
  size_t count = 0;
  while (count + 1 < size) {
    const int character = readCharacter();
    if (character == EOF) break;
    buffer[count++] = static_cast<char>(character);
    if (character == '\n') break;
  }
  buffer[count] = '\0';
  return count > 0;
}

bool DosTextFile::writeText(const char* text) {
  static const char lineEnd[] = "\r\n";
  while (*text != '\0') {
    const size_t run = std::strcspn(text, "\n");
    if (run > 0 && std::fwrite(text, 1, run, file) != run) return false;
    text += run;
    if (*text == '\n') {
      if (std::fwrite(lineEnd, 1, 2, file) != 2) return false;
      ++text;
    }
  }
  return std::fflush(file) == 0;
}
