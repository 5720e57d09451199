// SPDX-License-Identifier: MIT
// Bytes with arbitrary gaps between them: the decoder never gives a key outside the key-code
// set, never gives 0, and ends every sequence once its wait is over.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_support.hpp"
#include "term/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const KeyDecoder::Rules& rules : {KeyDecoder::LocalKeyboard(), KeyDecoder::HostWaits(),
                                         KeyDecoder::Caller(KeyDecoder::DeleteByte::Auto)}) {
    KeyDecoder decoder(rules);
    KeyDecoder::Time now{};
    // Each pair is a gap (0–63 ms) and a byte.
    for (size_t index = 0; index + 1 < size; index += 2) {
      now += std::chrono::milliseconds(data[index] % 64u);
      decoder.feed(data[index + 1], now);
      while (decoder.keyReady())
        if (!IsDeliveredKey(decoder.takeKey())) std::abort();
    }
    decoder.advance(now + *rules.escapeWait);
    if (decoder.partial()) std::abort();
    while (decoder.keyReady())
      if (!IsDeliveredKey(decoder.takeKey())) std::abort();
  }
  return 0;
}
