// SPDX-License-Identifier: MIT
#include "message/message_screen.hpp"

#include "screen/framed_box.hpp"
#include "screen/screen_effects.hpp"
#include "term/host.hpp"

// Draws the fixed parts of the message screens and prepares windows and panels that the caller
// owns. The status box, windows and panels take their colours from the caller's scheme, while the
// message frame has its own. The status row follows the current caller's screen height and is
// handed to the drawing as a parameter.
int16_t StatusRow() { return static_cast<int16_t>(HostData().user.screenLines - 3); }

void DrawMessageFrame() {
  FramedBox messageFrame(9, 9, 71, MessageWindowBottom);
  messageFrame.setFirstColor(0x3F);
  messageFrame.setSecondColor(0x30);
  messageFrame.draw();
}

void DrawMessageFrames(const WindowColors& colors, int16_t statusRow) {
  DrawMessageFrame();
  // Top and bottom are the same row, which leaves one row inside the box.
  FramedBox statusBox(3, statusRow, 78, statusRow);
  statusBox.setFirstColor(colors.boxColorFirst);
  statusBox.setSecondColor(colors.boxColorSecond);
  statusBox.draw();
}

void SetUpMessageWindow(MessageWindow& window, const WindowColors& colors) {
  window.setTextColor(colors.textColor);
  window.setQuoteColor(colors.quoteColor);
  window.input().setFlags(TerminalInput::FromKeyboard | TerminalInput::FromRemote);
  window.input().setMode(TerminalStream::HostMode);
  window.output().setMode(TerminalStream::HostMode);
  window.output().setFlags(TerminalOutput::ToTerminal);
}

void SetUpPanel(PanelWindow& panel, const WindowColors& colors, bool editable) {
  panel.setTextColor(1);
  panel.setEditable(editable);
  panel.setFrameColorTopLeft(colors.frameColorTopLeft);
  panel.setFrameColorBottomRight(colors.frameColorBottomRight);
  panel.setFrameStyle(1);
}

void EndDoorIfCarrierLost() {
  // The indicator is tested first, so with a value of 0 the carrier is not even queried.
  if (HostData().remoteIndicator != 0 && HostCarrierDetect() == 0) HostExit();
}
