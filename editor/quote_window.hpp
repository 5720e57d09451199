// A replacing window that draws quoted rows (a '>' in one of the first 11 columns) in a
// colour of their own.
#pragma once

#include "editor/auto_replace_window.hpp"

class QuoteWindow : public AutoReplaceWindow {
 public:
  using AutoReplaceWindow::AutoReplaceWindow;

  void setQuoteColor(uint8_t attribute) { quoteColor = attribute; }
  uint8_t getQuoteColor() const { return quoteColor; }

  uint8_t quoteColor = 0x7C;

 protected:
  void writeRows(bool everyRow) override;

 private:
  void switchColor(bool quoted, bool& quoteColorActive);
};
