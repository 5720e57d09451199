// SPDX-License-Identifier: MIT
#include "fuzz/fuzz_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tests/support/scratch_directory.hpp"

// Key codes are judged by their two bytes: up to 0xFF passes as it is, and above that the low byte
// must be zero and the high byte a listed scan code, so 0x4800 passes and 0x4801 does not. The
// file helpers end the process through FuzzFailure when the system refuses them.
bool IsKeyCode(uint16_t key) {
  if (key <= 0xFF) return true;
  const uint16_t scanCode = key >> 8;
  return (key & 0xFF) == 0 &&
         ((scanCode >= 0x3B && scanCode <= 0x44) || (scanCode >= 0x47 && scanCode <= 0x53));
}

bool IsDeliveredKey(uint16_t key) { return key != 0 && IsKeyCode(key); }

std::string EnterScratchDirectory() {
  // Being static, it is created on the first call, and later calls return the same directory.
  static const ScratchDirectory scratch("veldrin-fuzz");  // removed when the process ends
  if (chdir(scratch.directory().c_str()) != 0) FuzzFailure("no scratch directory");
  return scratch.directory();
}

void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size) {
  if (!WriteBytes(path, std::string_view(reinterpret_cast<const char*>(data), size)))
    FuzzFailure("cannot write " + path);
}

void FuzzFailure(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}
