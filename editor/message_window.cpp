// SPDX-License-Identifier: MIT
#include "editor/message_window.hpp"

MessageWindow::MessageWindow(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                             const char* initialText)
    : EditWindow(newLeft, newTop, newRight, newBottom, initialText) {
  // The base window is already built here, and a later setQuoteColor call replaces this starting
  // colour.
  colourQuotedRows(DefaultQuoteColor);
}
