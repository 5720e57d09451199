// SPDX-License-Identifier: MIT
#include "tests/message/message_test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

// Sets up the message folder that the tests write in, lists its files, and runs code in a forked
// process so that limits, umask and signal settings changed there end with it.
ScratchSystem::ScratchSystem() { fs::create_directory(messageDirectory()); }

ScratchSystem::~ScratchSystem() = default;

std::vector<std::string> ScratchSystem::messageDirectoryNames() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(messageDirectory())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

int RunInChild(const std::function<int()>& body) {
  pid_t child = fork();
  // _exit keeps the child from running the parent's exit handlers or flushing its copied stdio
  // buffers; only the low 8 bits survive, so 256 would read as 0.
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  // A child ended by a signal gives -1, distinct from exit statuses 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
