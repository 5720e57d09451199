// An edit window that replaces listed words while the caller types: when a delimiter
// finishes a word, the word is looked up in the word/replacement list of VELDRIN.LST.
#pragma once

#include "editor/edit_window.hpp"

class AutoReplaceWindow : public EditWindow {
 public:
  AutoReplaceWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, const char* initialText);
  ~AutoReplaceWindow() override;

  // A list longer than this is taken up to here: the pairs a 16-bit count holds, and a read
  // of a few hundred kilobytes at most whatever the file's size.
  static constexpr int16_t ListPairLimit = 4096;

  // 0 loaded, 1 the file did not open (or is a symlink, a FIFO, a device: no list)
  uint16_t loadReplacements(const char* path);
  void setReplaceEnabled(uint8_t flag) { replaceEnabled = flag; }
  void insertChar(uint8_t character) override;

  char** replaceWords = nullptr;
  char** replacements = nullptr;
  const char* delimiters;
  uint8_t replaceEnabled = 1;
  int16_t replaceCount = 0;

 private:
  void releaseList();
  bool isDelimiter(char character) const;
  int16_t findListedWord(const char* word, size_t length) const;
  void replaceWordBeforeCursor();
};
