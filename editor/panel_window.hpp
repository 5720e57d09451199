// SPDX-License-Identifier: MIT
// A framed panel behind other texts: a window without replacement or quoted rows, whose
// frame the screens draw before printing their own texts inside it.
#pragma once

#include "editor/edit_window.hpp"

class PanelWindow : public EditWindow {
 public:
  using EditWindow::EditWindow;
};
