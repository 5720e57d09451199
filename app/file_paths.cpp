// SPDX-License-Identifier: MIT
#include "app/file_paths.hpp"

#include "base/bbs_files.hpp"

// The name is appended directly, so extensionDirectory has to end with '/' or be empty; the same
// holds for systemDirectory below.
std::optional<std::string> SettingsFilePath(const HostDataBlock& data) {
  return PathInDirectory(data.config.extensionDirectory, SettingsFileName);
}

std::optional<std::string> OnlineFilePath(const HostDataBlock& data) {
  return PathInDirectory(data.systemDirectory, OnlineFileName);
}
