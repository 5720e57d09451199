// The window in which a message is written or shown: it records the Escape key.
#pragma once

#include "editor/quote_window.hpp"

// Set when Escape reaches a MessageWindow; the compose screen clears it.
extern uint8_t escapePressed;

class MessageWindow : public QuoteWindow {
 public:
  using QuoteWindow::QuoteWindow;
  uint16_t onOtherKey(uint16_t key) override;
};
