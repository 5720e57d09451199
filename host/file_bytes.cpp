/*
 * Loops over partial reads and writes until a stream is drained or a string written out.
 */
#include "host/file_bytes.hpp"

#include <unistd.h>

#include <cerrno>

bool ReadRemainingBytes(std::istream& stream, std::string& content) {
  char block[4096];
  // A short last block fails read() yet still counts: 5000 bytes come as 4096, then 904.
  while (stream.read(block, sizeof block) || stream.gcount() > 0) {
    content.append(block, static_cast<size_t>(stream.gcount()));
  }
  return !stream.bad();
}

bool WriteAllBytes(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    // Interrupted before any byte went out, so `done` still holds.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}
