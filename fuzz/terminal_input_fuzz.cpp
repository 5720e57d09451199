// SPDX-License-Identifier: MIT
// The windows' input stream over a scripted remote line: bytes arrive with any gaps and the
// carrier may drop; every key read is in the key-code set, and once the line is quiet the
// stream has nothing left waiting, so no byte stays stuck in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "host/testing/test_host.hpp"
#include "term/terminal_input.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  TestHost host;
  host.data().remoteIndicator = 1;
  uint32_t at = 0;
  size_t bytes = 0;
  // Each step: a gap of 0-63 ms, then a burst of bytes, or (rarely) a carrier change.
  while (input.remaining_bytes() > 0) {
    at += input.ConsumeIntegralInRange<uint32_t>(0, 63);
    if (input.ConsumeIntegralInRange<uint8_t>(0, 31) == 0) {
      host.setCarrier(input.ConsumeBool(), at);
      continue;
    }
    const std::string burst = input.ConsumeRandomLengthString(8);
    bytes += burst.size();
    host.addRemoteBytes(burst, at);
  }
  const uint64_t quietFrom = (uint64_t{at} + 100) * 1000;
  TestHost::Outcome outcome = host.run([&] {
    TerminalInput stream;
    // As the message screens read: the keyboard first (whose empty polls move the clock on).
    stream.setFlags(TerminalInput::FromKeyboard | TerminalInput::FromRemote);
    while (host.nowMicroseconds() < quietFrom) {
      if (stream.keyWaiting() == 0) continue;
      const uint16_t key = stream.getKey();
      if (!IsKeyCode(key)) FuzzFailure("key outside the key-code set: " + std::to_string(key));
    }
    // The line is quiet and the carrier back: what still waits comes out, each key taking
    // at least one byte.
    host.setCarrier(true, host.now());
    for (size_t poll = 0; poll <= bytes && stream.keyWaiting() != 0; ++poll) {
      if (!IsKeyCode(stream.getKey())) FuzzFailure("key outside the key-code set after the line went quiet");
    }
    if (stream.keyWaiting() != 0) FuzzFailure("a key stays waiting on a quiet line");
  });
  if (outcome == TestHost::Outcome::ScriptExhausted) FuzzFailure("the stream waited without end");
  return 0;
}
