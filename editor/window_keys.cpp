// SPDX-License-Identifier: MIT
// Reading keys and turning each into one editing operation followed by a refresh.
#include <cstdint>

#include "editor/edit_window.hpp"
#include "term/host.hpp"

namespace {

// Typed characters: the blank up to the CP437 letters and signs; 0xFF is no character of a
// message text (a body loses it at its end when loaded).
constexpr uint16_t FirstTypedCode = 32;
constexpr uint16_t LastTypedCode = 254;

struct KeyOperation {
  uint16_t key;
  void (EditWindow::*operation)();
};

}  // namespace

uint16_t EditWindow::pollKey() {
  if (failed) return Key::None;
  if (inputStream.keyWaiting() == 0) return Key::None;
  return inputStream.getKey();
}

// The editing operations are the window's own: the keys are the only way to them.
void EditWindow::handleKey(uint16_t key) {
  static constexpr KeyOperation KeyOperations[] = {
      {Key::Backspace, &EditWindow::backspace}, {Key::Enter, &EditWindow::enterKey},
      {Key::CtrlT, &EditWindow::deleteWord},    {Key::CtrlY, &EditWindow::deleteLine},
      {Key::Home, &EditWindow::cursorHome},     {Key::Up, &EditWindow::cursorUp},
      {Key::PageUp, &EditWindow::pageUp},       {Key::Left, &EditWindow::cursorLeft},
      {Key::Right, &EditWindow::cursorRight},   {Key::End, &EditWindow::cursorEnd},
      {Key::Down, &EditWindow::cursorDown},     {Key::PageDown, &EditWindow::pageDown},
      {Key::Insert, &EditWindow::toggleInsert}, {Key::Delete, &EditWindow::deleteChar},
  };
  if (key >= FirstTypedCode && key <= LastTypedCode) {
    insertChar(static_cast<uint8_t>(key));
  } else {
    for (const KeyOperation& entry : KeyOperations) {
      if (entry.key == key) {
        (this->*entry.operation)();
        break;
      }
    }
  }
  refresh();
}

// A failed window never sees a key, so it returns at once instead of polling forever.
void EditWindow::runUntilEscape() {
  uint16_t key = Key::None;
  while (!failed && key != Key::Escape) {
    key = pollKey();
    if (key != Key::None) handleKey(key);
  }
}
