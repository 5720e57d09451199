// SPDX-License-Identifier: MIT
// A file descriptor closed with its owner, so that no way out of a function leaves one open.
#pragma once

#include <utility>

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor = -1) noexcept : fd(descriptor) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd; }
  bool isOpen() const { return fd >= 0; }
  // Hands the descriptor on to an owner that closes it (fdopen, fdopendir): no longer closed here.
  int release() { return std::exchange(fd, -1); }
  // Closes what is held, if anything, and holds `descriptor` instead.
  void reset(int descriptor = -1) noexcept;
  // Closes it now; false when close() failed (on some filesystems the last write's error shows
  // only there) or nothing was open.
  bool close() noexcept;

 private:
  int fd;
};
