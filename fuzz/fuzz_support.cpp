#include "fuzz/fuzz_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::string scratchDirectory;

void RemoveScratchDirectory() {
  std::error_code error;
  std::filesystem::remove_all(scratchDirectory, error);
}

}  // namespace

bool IsKeyCode(uint16_t key) {
  if (key <= 0xFF) return true;
  const uint16_t scanCode = key >> 8;
  return (key & 0xFF) == 0 &&
         ((scanCode >= 0x3B && scanCode <= 0x44) || (scanCode >= 0x47 && scanCode <= 0x53));
}

bool IsDeliveredKey(uint16_t key) { return key != 0 && IsKeyCode(key); }

std::string EnterScratchDirectory() {
  const char* temporary = std::getenv("TMPDIR");
  std::string pattern = std::string(temporary != nullptr ? temporary : "/tmp") + "/veldrin-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) FuzzFailure("no scratch directory");
  scratchDirectory = pattern;
  std::atexit(RemoveScratchDirectory);
  return pattern + "/";
}

void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!file) FuzzFailure("cannot write " + path);
}

void FuzzFailure(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}
