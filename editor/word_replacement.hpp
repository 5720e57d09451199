// SPDX-License-Identifier: MIT
// The word/replacement list of VELDRIN.LST and the replacement of a finished word: when a
// delimiter finishes a word, the word before the cursor is looked up and, if listed,
// replaced before the delimiter is typed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/window_array.hpp"
#include "editor/window_text.hpp"

class WordReplacement {
 public:
  // A list longer than this is taken up to here: the pairs a 16-bit count holds, and a read
  // of a few hundred kilobytes at most whatever the file's size.
  static constexpr int16_t ListPairLimit = 4096;
  // A list line is read in pieces of at most 39 characters: each word and replacement is kept
  // in a slot of this many bytes, its terminator included.
  static constexpr size_t ListLineBuffer = 40;

  WordReplacement() = default;
  ~WordReplacement();
  WordReplacement(const WordReplacement&) = delete;
  WordReplacement& operator=(const WordReplacement&) = delete;

  // 0 loaded, 1 the file did not open (or is a symlink, a FIFO, a device: no list). An
  // allocation failure leaves no list.
  uint16_t load(const char* path);
  void setEnabled(bool flag) { enabled = flag; }
  // True when `character` finishes a word that may be replaced.
  bool finishesWord(char character) const;
  // Replaces the word before the cursor when it is listed, through the text's own backspace
  // and typing, so that the text's mode applies.
  void replaceWordBefore(WindowText& text) const;

  int16_t pairCount() const { return count; }
  const char* word(int16_t pair) const { return words.data() + size_t(pair) * ListLineBuffer; }
  const char* replacement(int16_t pair) const { return replacements.data() + size_t(pair) * ListLineBuffer; }

 private:
  void release();
  bool isDelimiter(char character) const;
  int16_t findListedWord(const char* word, size_t length) const;

  WindowArray<char> words;  // a slot of ListLineBuffer bytes per pair
  WindowArray<char> replacements;
  const char* delimiters = " .,!?\n";
  bool enabled = true;
  int16_t count = 0;
};
