// SPDX-License-Identifier: MIT
// What the compose and the show screen share: the message frame and the status box, the
// set-up of the message window and of the framed panels, and the watch on the remote
// connection.
#pragma once

#include <cstdint>

#include "editor/message_window.hpp"
#include "editor/panel_window.hpp"
#include "screen/window_colors.hpp"

// The status row: the caller's screen lines minus 3 (21 on a 24-line screen).
int16_t StatusRow();

// The frame around the message window (inside columns 9-71, rows 9-17) and the status box
// (inside columns 3-78 of the status row).
void DrawMessageFrames(const WindowColors& colors, int16_t statusRow);
// The frame around the message window alone, its inside blank.
void DrawMessageFrame();
// The last row of the message window.
constexpr int16_t MessageWindowBottom = 17;

// Text and quote colours from the scheme, keys from the keyboard and the remote line, both
// streams through the host services, output to the terminal.
void SetUpMessageWindow(MessageWindow& window, const WindowColors& colors);

// A single-line panel in the scheme's frame colours with text attribute 1; not editable
// unless `editable` is set.
void SetUpPanel(PanelWindow& panel, const WindowColors& colors, bool editable);

// On a remote login a lost carrier ends the door at once; a local login is never examined.
void EndDoorIfCarrierLost();
