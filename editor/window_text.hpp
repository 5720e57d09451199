// SPDX-License-Identifier: MIT
// The text of a window: one zero-terminated string of CP437 characters with single newlines,
// the cursor in it, the insert mode, and the editing operations that change them. It draws
// nothing and reads no file.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/text_units.hpp"
#include "editor/window_array.hpp"

class WindowText {
 public:
  static constexpr uint16_t MaximumBufferSize = 65535;

  WindowText() = default;
  ~WindowText();
  WindowText(const WindowText&) = delete;
  WindowText& operator=(const WindowText&) = delete;

  // A copy of `initial` in a buffer of its length plus the free room of a new window; false
  // (and no buffer) when the allocation fails.
  bool create(const char* initial);
  // The whole text replaced by `newText` in a buffer 1,024 bytes larger than its size counts;
  // the cursor goes to the start. False (and no buffer) when the allocation fails.
  bool replace(const char* newText);
  // A received body as the text: the size counts the message file's bytes, the buffer holds
  // 1,024 more; 0xFF bytes at the end go. Gives how many bytes of the body were taken (before
  // the filler went), or nothing (and no buffer) when the allocation fails.
  std::optional<size_t> takeBody(std::string_view body, size_t fileSize);
  void release();

  bool exists() const { return characters.exists(); }
  char* buffer() { return characters.data(); }
  const char* buffer() const { return characters.data(); }
  char at(TextOffset offset) const { return characters[offset.value()]; }
  TextOffset length() const { return textLength; }
  uint16_t bufferSize() const { return countedSize; }
  uint32_t allocatedBytes() const { return static_cast<uint32_t>(characters.size()); }
  TextOffset cursor() const { return cursorOffset; }
  bool insertMode() const { return inserting; }
  bool editable() const { return changeable; }

  bool setCursor(TextOffset offset);  // false: beyond the text
  // A position the layout found: never past the text's end.
  void moveCursorTo(TextOffset offset) {
    assert(offset <= textLength);
    cursorOffset = offset;
  }
  void setEditable(bool flag) { changeable = flag; }
  void toggleInsert() { inserting = !inserting; }

  // ---- editing: each does nothing in a text that is not editable ----
  void insert(char character);  // inserts or overwrites; dropped when the buffer cannot grow
  void backspace();
  void deleteForward();
  void deleteWord();
  void remove(TextOffset from, TextOffset to);  // the characters from .. to - 1
  // ---- moves, in every text ----
  void moveLeft();
  void moveRight();  // within the text; a newline is the window's business (it inserts a blank)

  // "" or what is broken: the length, the buffer, the cursor.
  std::string invariantViolation() const;

 private:
  bool allocate(size_t bytes);
  void copyIn(const char* source, size_t length);
  bool roomForOneMore();

  WindowArray<char> characters;  // its size, which the counted size does not always tell
  uint16_t countedSize = 0;      // the size the growth rule counts with
  TextOffset textLength;
  TextOffset cursorOffset;
  bool inserting = true;
  bool changeable = true;
};
