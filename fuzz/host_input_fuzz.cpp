// SPDX-License-Identifier: MIT
// HostInput under any keys: the buffer stays within its maximum, terminated, and holds only
// what the mode lets in; the screen model keeps its cursor on the screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/testing/test_host.hpp"

namespace {

bool Accepted(uint8_t byte, int16_t mode) {
  if (mode == 3) return byte >= '0' && byte <= '9';
  return (byte >= 0x20 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int16_t maximum = static_cast<int16_t>(data[0] % 40);
  const int16_t mode = (data[1] & 1) ? 3 : 128;
  TestHost host;
  host.screen().gotoXY(1 + data[2] % 80, 1 + data[2] % 25);
  // 0xF0 and a byte: a local extended key with that scan code; every other byte: remote.
  for (size_t index = 3; index < size; ++index) {
    if (data[index] == 0xF0 && index + 1 < size)
      host.addLocalKey(static_cast<uint16_t>(data[++index] << 8));
    else
      host.addRemoteBytes(std::string(1, static_cast<char>(data[index])), static_cast<uint32_t>(index));
  }
  char buffer[41];
  std::memset(buffer, 'x', sizeof buffer);
  host.run([&] { HostInput(buffer, maximum, mode); });
  const size_t length = strnlen(buffer, sizeof buffer);
  if (length > static_cast<size_t>(maximum)) std::abort();
  for (size_t index = 0; index < length; ++index)
    if (!Accepted(static_cast<uint8_t>(buffer[index]), mode)) std::abort();
  const ScreenModel& screen = host.screen();
  if (screen.cursorColumn() < 1 || screen.cursorColumn() > 80 || screen.cursorRow() < 1 ||
      screen.cursorRow() > 25)
    std::abort();
  return 0;
}
