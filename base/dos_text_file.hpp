// SPDX-License-Identifier: MIT
// A file read or written as DOS text: CR LF on disk is one newline in memory. The
// replacement list is read and message bodies are written as such files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class DosTextFile {
 public:
  enum class Mode { Read, Append };

  DosTextFile(const char* path, Mode mode);
  ~DosTextFile();
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  bool isOpen() const { return file != nullptr; }

  // Reads one line as a line-reading call with a buffer of `size` bytes does: at most
  // size - 1 characters, up to and including a newline; always terminated. False when
  // the end of the file came before any character.
  bool readLine(char* buffer, size_t size);

  // Writes a zero-terminated text, each newline as CR LF; false when the write failed.
  bool writeText(const char* text);

  // Closes the file; false when the close reported an error (an unflushed write).
  bool close();

 private:
  int readCharacter();  // the next character, CR LF as one newline; EOF at the end

  FILE* file = nullptr;
};
