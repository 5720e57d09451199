// SPDX-License-Identifier: MIT
#include "editor/edit_window.hpp"

#include "term/host.hpp"

namespace {

// Joins a window's text, row layout and view, and keeps them in step when the text or the bounds
// change. Drawing runs one way: the text is laid out into rows, the view renders and writes them,
// and the cursor is placed last on the screen. The failed flag gathers allocation failures from
// the parts.
constexpr const char* OutOfMemory = "out of memory allocating index array\n";

}  // namespace

EditWindow::EditWindow(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                       const char* initialText) {
  const bool textCreated = content.create(initialText);
  // Needs the text created first, because the index is sized from its buffer. All three results
  // are kept and judged together, so a failure in one does not skip the others.
  const bool indexCreated = createIndexForText();
  const bool rowsPlaced = windowView.place(newLeft, newTop, newRight, newBottom);
  failed = !textCreated || !indexCreated || !rowsPlaced;
  rowLayout.setSize(windowView.width(), windowView.height());
  rowLayout.setScrollValuesFromHeight();
  outputStream.setMode(TerminalStream::HostMode);
  outputStream.setFlags(TerminalOutput::ToTerminal);
  inputStream.setMode(TerminalStream::HostMode);
  inputStream.setFlags(TerminalInput::FromKeyboard);
}

bool EditWindow::createIndexForText() {
  // A text buffer of 1000 bytes gives an index of 100 entries.
  return rowLayout.createIndex(content.bufferSize() / RowsPerIndexEntry);
}

uint16_t EditWindow::setText(const char* newText) {
  // Set in advance so that both early returns leave the window failed; it is cleared only once the
  // text and its index exist.
  failed = true;
  rowLayout.releaseIndex();
  if (!content.replace(newText)) return 1;
  if (!createIndexForText()) return 1;
  failed = false;
  // A new text starts at its top: an old row number would point into the old one.
  rowLayout.startAtTop();
  redraw();
  return 0;
}

uint16_t EditWindow::setBounds(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                               bool clearFirst) {
  // Refused before anything changes. One row is enough (bottom equal to top), but the right edge
  // must lie beyond the left.
  if (newLeft < 0 || newRight <= newLeft || newTop < 0 || newBottom < newTop) return 1;
  // Has to come before place, while the view still knows the old rectangle.
  if (clearFirst) clearArea();
  // A placement that succeeds does not clear an earlier failure.
  if (!windowView.place(newLeft, newTop, newRight, newBottom)) failed = true;
  rowLayout.setSize(windowView.width(), windowView.height());
  // The row numbers belong to the old width: the next layout starts again from the top.
  rowLayout.startAtTop();
  redraw();
  return 0;
}

void EditWindow::layout() {
  rowLayout.layout(content);
  // Running out of memory here ends the door instead of setting failed, as drawing has no result
  // to report it with.
  if (rowLayout.outOfMemory()) {
    HostPrintf("%s", OutOfMemory);
    HostExit();
  }
}

void EditWindow::renderRows() {
  if (!windowView.hasRows()) return;
  layout();
  windowView.render(rowLayout, content);
}

void EditWindow::redraw() {
  drawFrame();
  drawRows(true);
}

void EditWindow::refresh() { drawRows(false); }

// Lays out and writes the rows, then places the cursor; nothing without the buffers.
void EditWindow::drawRows(bool everyRow) {
  if (!windowView.hasRows() || !content.exists()) return;
  renderRows();
  windowView.writeRows(everyRow);
  placeCursor();
  // Comes after writeRows, which needs the previously committed rows to tell what changed.
  windowView.commitRows();
}

std::string EditWindow::invariantViolation() const {
  // Missing buffers break the invariant only when failed does not admit to them; a failed window
  // without them passes.
  if (!content.exists() || !rowLayout.hasIndex()) return failed ? "" : "buffers missing but not failed";
  // Both checks run before the loop starts, and a broken text is reported ahead of a broken
  // layout.
  for (const std::string& broken : {content.invariantViolation(), rowLayout.invariantViolation(content)}) {
    if (!broken.empty()) return broken;
  }
  if (!windowView.hasRows()) return failed ? "" : "row buffers missing but not failed";
  return windowView.invariantViolation();
}
