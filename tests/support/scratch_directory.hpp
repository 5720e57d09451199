// SPDX-License-Identifier: MIT
// What tests and fuzz targets on files share: a directory of their own, and a file's exact
// bytes written and read back.
#pragma once

#include <string>
#include <string_view>

// A fresh directory with a random name below $TMPDIR (else /tmp), removed with all it holds
// when the object goes.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix = "veldrin-test");
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& directory() const { return root; }  // ends with '/'
  std::string path(const std::string& name) const { return root + name; }

 private:
  std::string root;
};

// Replaces the file at `path` with exactly `bytes`; false when it cannot be written.
bool WriteBytes(const std::string& path, std::string_view bytes);

// The file's bytes; "" when there is none.
std::string ReadBytes(const std::string& path);
