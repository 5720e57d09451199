// A framed panel behind other texts: it ignores every key the dispatcher does not know.
#pragma once

#include "editor/edit_window.hpp"

class PanelWindow : public EditWindow {
 public:
  using EditWindow::EditWindow;
  uint16_t onOtherKey(uint16_t key) override;
};
