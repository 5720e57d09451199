#include "editor/message_window.hpp"

#include "term/host.hpp"

uint8_t escapePressed = 0;

// Function keys and other unknown keys insert nothing; Escape is noticed for the screens.
uint16_t MessageWindow::onOtherKey(uint16_t key) {
  if (key == Key::Escape) escapePressed = 1;
  return key;
}
