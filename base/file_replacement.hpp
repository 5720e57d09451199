// SPDX-License-Identifier: MIT
// A file replaced whole: the new content is written under a private name beside the file,
// flushed, and renamed over it, so that a reader sees the earlier file or the new one, never
// a part. Until it is in place the new file is removed with its owner, however the write ends.
#pragma once

#include <string>

#include "base/file_descriptor.hpp"

class FileReplacement {
 public:
  // The calls that put the new file over its target and that remove it: rename() and unlink()
  // unless the filesystem needs more of them (a file server that refuses a call for a moment).
  // Each is true on success; on failure errno tells why.
  using RenameCall = bool (*)(const std::string& from, const std::string& to);
  using RemoveCall = bool (*)(const std::string& path);
  static bool PlainRename(const std::string& from, const std::string& to);
  static bool PlainRemove(const std::string& path);

  explicit FileReplacement(RenameCall rename = PlainRename, RemoveCall remove = PlainRemove)
      : renameCall(rename), removeCall(remove) {}
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { discard(); }

  // Takes the new file for `target` that the caller has just created under `privateName`, by
  // its own rules for names and modes (new, never through a symlink); false when `descriptor`
  // is -1, errno as the creation left it.
  bool start(const std::string& target, const std::string& privateName, int descriptor);
  // Writes all of `bytes` to the new file; false when a write failed (errno tells why).
  bool write(const std::string& bytes);
  bool isOpen() const { return descriptor.isOpen(); }
  int fd() const { return descriptor.get(); }
  const std::string& target() const { return targetPath; }

  // Closes the new file; false, and the file is removed, unless everything was written, the
  // caller `flushed` it to disk and the close succeeded.
  bool close(bool flushed);
  bool isReady() const { return written && !descriptor.isOpen() && !privateName.empty(); }
  // Renames the closed file over its target; otherwise removes it, and the target stays as it
  // was. On false errno tells why.
  bool place();
  bool finish(bool flushed) { return close(flushed) && place(); }

 private:
  // Removes the new file unless it was put in place; errno stays as the failure left it.
  void discard() noexcept;

  RenameCall renameCall;
  RemoveCall removeCall;
  std::string targetPath;
  std::string privateName;  // empty once placed or removed
  FileDescriptor descriptor;
  bool written = false;
};
