// SPDX-License-Identifier: MIT
#include "base/file_descriptor.hpp"

#include <unistd.h>

// Closes a held descriptor once: close() releases it first, so the destructor then finds -1.
void FileDescriptor::reset(int descriptor) noexcept {
  if (fd >= 0) ::close(fd);
  fd = descriptor;
}

bool FileDescriptor::close() noexcept {
  const int held = release();
  return held >= 0 && ::close(held) == 0;
}
