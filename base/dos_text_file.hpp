// SPDX-License-Identifier: MIT
// DOS text: CR LF on disk is one newline in memory. The replacement list is read and message
// bodies are written as such files; the message files of the exchange hold their text so too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// DOS text bytes as text: each CR LF pair becomes one newline; a CR on its own stays.
std::string TextFromDosBytes(std::string_view bytes);
// Text as DOS text bytes: each newline becomes CR LF.
std::string DosBytesFromText(std::string_view text);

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
  bool readMore();  // converts more of the file into `pending`; false at its end

  FILE* file = nullptr;
  std::string pending;      // text read and converted, not yet handed out
  bool heldBackCr = false;  // a CR that ended the last block, which a LF may follow
};
