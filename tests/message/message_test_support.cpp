#include "tests/message/message_test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

ScratchSystem::ScratchSystem() {
  std::string pattern = (fs::temp_directory_path() / "veldrin-message-XXXXXX").string();
  root = std::string(mkdtemp(pattern.data())) + "/";
  fs::create_directory(messageDirectory());
}

ScratchSystem::~ScratchSystem() {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::vector<std::string> ScratchSystem::messageDirectoryNames() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(messageDirectory())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

int RunInChild(const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
