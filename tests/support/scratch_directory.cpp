// SPDX-License-Identifier: MIT
#include "tests/support/scratch_directory.hpp"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// The constructor makes the directory and the destructor deletes it, while the two free functions
// move whole files in binary mode, so no line ending is translated.
ScratchDirectory::ScratchDirectory(const std::string& prefix) {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") + "/" +
                        prefix + "-XXXXXX";
  // mkdtemp writes the random letters into this very buffer, so afterwards the pattern is the real
  // path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    std::abort();  // nothing a test on files could do without it
  }
  root = pattern + "/";
}

ScratchDirectory::~ScratchDirectory() {
  // With an error_code, a failed removal doesn't throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes first, so a failed last write counts too.
  file.close();
  return !file.fail();
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
