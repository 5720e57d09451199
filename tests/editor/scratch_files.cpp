/*
 * Keeps a randomly numbered directory under the system's temporary path for as long as its object
 * lives, and copies whole files in and out without newline translation.
 */
#include "tests/editor/scratch_files.hpp"

#include <fstream>
#include <iterator>
#include <random>

ScratchDirectory::ScratchDirectory() {
  std::random_device seed;
  root = std::filesystem::temp_directory_path() / ("veldrin-editor-" + std::to_string(seed()));
  std::filesystem::create_directories(root);
}

ScratchDirectory::~ScratchDirectory() {
  // With an error_code a failed removal is ignored; the throwing overload would end the program
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
