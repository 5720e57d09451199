// SPDX-License-Identifier: MIT
// The window in which a message is written or shown: typing goes through the replacement of
// listed words, and quoted rows are drawn in a colour of their own. Escape, like every key
// without an editing operation, changes nothing; the screen that reads the keys sees it.
#pragma once

#include "editor/edit_window.hpp"

class MessageWindow : public EditWindow {
 public:
  static constexpr uint8_t DefaultQuoteColor = 0x7C;

  MessageWindow(int16_t left, int16_t top, int16_t right, int16_t bottom, const char* initialText);

  // 0 loaded, 1 the file did not open (or is a symlink, a FIFO, a device: no list).
  uint16_t loadReplacements(const char* path) { return wordReplacement().load(path); }
  void setReplaceEnabled(bool flag) { wordReplacement().setEnabled(flag); }
  const WordReplacement& replacementList() const { return wordReplacement(); }

  void setQuoteColor(uint8_t attribute) { colourQuotedRows(attribute); }
  uint8_t getQuoteColor() const { return view().quotedRowColor(); }
};
