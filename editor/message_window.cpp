#include "editor/message_window.hpp"

// Function keys, Escape and other unknown keys insert nothing.
uint16_t MessageWindow::onOtherKey(uint16_t key) { return key; }
