/*
 * Hands a key back to the caller unchanged, touching no window state.
 */
#include "editor/panel_window.hpp"

uint16_t PanelWindow::onOtherKey(uint16_t key) { return key; }
