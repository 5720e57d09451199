// SPDX-License-Identifier: MIT
// Any bytes from a telnet client: the data and the answers are the same however the bytes are
// split between reads, and every answer is a whole negotiation (IAC, verb, option).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/line/telnet_filter.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  TelnetFilter whole;
  whole.openingOffer();
  const std::string wholeData = whole.receive(input);
  const std::string wholeAnswer = whole.takeAnswer();

  TelnetFilter split;
  split.openingOffer();
  std::string splitData;
  std::string splitAnswer;
  for (size_t index = 0; index < size; ++index) {
    splitData += split.receive(input.substr(index, 1));
    splitAnswer += split.takeAnswer();
  }
  if (splitData != wholeData || splitAnswer != wholeAnswer) std::abort();
  if (wholeData.size() > size || wholeAnswer.size() % 3 != 0) std::abort();
  for (size_t index = 0; index < wholeAnswer.size(); index += 3) {
    const uint8_t verb = static_cast<uint8_t>(wholeAnswer[index + 1]);
    if (static_cast<uint8_t>(wholeAnswer[index]) != 0xFF || verb < 251 || verb > 254) std::abort();
  }
  return 0;
}
