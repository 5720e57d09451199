// SPDX-License-Identifier: MIT
#include "base/bbs_files.hpp"

std::optional<std::string> PathInDirectory(const std::string& directory, const char* name) {
  if (directory.find('\0') != std::string::npos) return std::nullopt;
  // For example, "bbs/" and "ONLINE.PRO" give "bbs/ONLINE.PRO"; an empty directory gives the bare
  // name.
  std::string path = directory;
  path += name;
  return path;
}
