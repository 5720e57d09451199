// SPDX-License-Identifier: MIT
// Any key bytes in either dialect: the door gets the same bytes however they are split
// between reads, and nothing stays held once the hold time has passed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/line/key_dialect.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const HostTime start{};
  const HostTime later = start + KeyDialectRewriter::Hold;
  for (const KeyDialect dialect : {KeyDialect::AnsiBbs, KeyDialect::Xterm}) {
    KeyDialectRewriter whole(dialect);
    std::string wholeDoor = whole.rewrite(input, start);
    wholeDoor += whole.release(later);
    KeyDialectRewriter split(dialect);
    std::string splitDoor;
    for (size_t index = 0; index < size; ++index) splitDoor += split.rewrite(input.substr(index, 1), start);
    splitDoor += split.release(later);
    if (splitDoor != wholeDoor || whole.holding() || split.holding()) std::abort();
  }
  return 0;
}
