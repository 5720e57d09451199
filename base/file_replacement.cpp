// SPDX-License-Identifier: MIT
#include "base/file_replacement.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/file_bytes.hpp"

// Puts a new file over its target by a rename, through calls that the owner can replace. The order
// is start(), write(), close(), place(). A non-empty `privateName` marks a file that still has to
// be removed, which discard() does when close() finds a failure, when place() fails or at
// destruction.
bool FileReplacement::PlainRename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileReplacement::PlainRemove(const std::string& path) { return unlink(path.c_str()) == 0; }

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : renameCall(other.renameCall),
      removeCall(other.removeCall),
      targetPath(std::move(other.targetPath)),
      privateName(std::move(other.privateName)),
      descriptor(std::move(other.descriptor)),
      written(other.written) {
  // A moved-from string may keep its text, and the other object's destructor would then remove the
  // file that this one now owns.
  other.privateName.clear();
}

bool FileReplacement::start(const std::string& target, const std::string& name, int created) {
  // Removes a file still pending from an earlier start, and keeps the errno of a failed creation.
  discard();
  targetPath = target;
  descriptor.reset(created);
  privateName = created >= 0 ? name : "";
  written = false;
  return created >= 0;
}

bool FileReplacement::write(const std::string& bytes) {
  written = descriptor.isOpen() && WriteAllBytes(descriptor.get(), bytes);
  return written;
}

bool FileReplacement::close(bool flushed) {
  if (!descriptor.isOpen()) return false;
  const bool closed = descriptor.close();
  written = written && flushed && closed;
  if (!written) discard();
  return written;
}

bool FileReplacement::place() {
  if (isReady() && renameCall(privateName, targetPath)) {
    privateName.clear();
    return true;
  }
  discard();
  return false;
}

void FileReplacement::discard() noexcept {
  const int failure = errno;
  descriptor.reset();
  if (!privateName.empty()) removeCall(privateName);
  privateName.clear();
  errno = failure;
}
