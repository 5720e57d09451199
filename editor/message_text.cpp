// SPDX-License-Identifier: MIT
// Moving a window's text between memory and a message file: taking a received body as the
// text, and appending the written text to a file the sender just began.
#include <algorithm>
#include <cstdint>

#include "base/dos_text_file.hpp"
#include "editor/edit_window.hpp"

uint16_t EditWindow::loadMessage(std::string_view body, size_t fileSize) {
  failed = true;
  rowLayout.releaseIndex();
  const std::optional<size_t> taken = content.takeBody(body, fileSize);
  if (!taken) return 1;
  failed = false;
  // The layout writes entry 0 before it grows the index, so even a short body gets one. The
  // entries count the characters taken, before the filler at the end went.
  // At most LongestText characters are taken, so their entries fit in 32 bits.
  const auto entries = static_cast<uint32_t>(std::max<size_t>(*taken / RowsPerIndexEntry, 1));
  if (!rowLayout.createIndex(entries)) {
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
