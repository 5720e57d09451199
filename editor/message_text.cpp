// Moving a window's text between memory and a message file: taking a received body as the
// text, and appending the written text to a file the sender just began.
#include <algorithm>
#include <cstdint>

#include "editor/dos_text_file.hpp"
#include "editor/edit_window.hpp"

namespace {

constexpr size_t RowsPerIndexEntry = 10;  // the row index has an entry per ten characters taken

}  // namespace

uint16_t EditWindow::loadMessage(std::string_view body, size_t fileSize) {
  failed = true;
  rowLayout.releaseIndex();
  if (!content.takeBody(body, fileSize)) return 1;
  failed = false;
  // The layout writes entry 0 before it grows the index, so even a short body gets one. The
  // entries count the characters taken, before the filler at the end goes.
  const size_t taken = std::min({body.size(), size_t{content.bufferSize()}, size_t{MaximumBufferSize} - 1u});
  if (!rowLayout.createIndex(std::max<size_t>(taken / RowsPerIndexEntry, 1))) {
    failed = true;
    return 1;
  }
  rowLayout.startAtTop();
  return 0;
}

int16_t EditWindow::appendToFile(const char* path) {
  DosTextFile file(path, DosTextFile::Mode::Append);
  if (!file.isOpen()) return 0;
  const bool written = !content.exists() || file.writeText(content.buffer());
  const bool closed = file.close();
  return written && closed ? 0 : -1;
}
