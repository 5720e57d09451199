#include "app/file_paths.hpp"

#include <string_view>

namespace {

// A NUL inside the directory text would end the path there for every file service.
std::optional<std::string> PathIn(const std::string& directory, std::string_view name) {
  if (directory.find('\0') != std::string::npos) return std::nullopt;
  std::string path = directory;
  path += name;
  return path;
}

}  // namespace

std::optional<std::string> SettingsFilePath(const HostDataBlock& data) {
  return PathIn(data.config.extensionDirectory, "VELDRIN.INI");
}

std::optional<std::string> OnlineFilePath(const HostDataBlock& data) {
  return PathIn(data.systemDirectory, "ONLINE.PRO");
}
