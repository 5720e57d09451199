// The window in which a message is written or shown. Escape, like every key without an
// editing operation, changes nothing; the screen that reads the keys sees it and ends there.
#pragma once

#include "editor/quote_window.hpp"

class MessageWindow : public QuoteWindow {
 public:
  using QuoteWindow::QuoteWindow;
  uint16_t onOtherKey(uint16_t key) override;
};
