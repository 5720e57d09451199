// SPDX-License-Identifier: MIT
// ReadOnlineRecord and the online list on any ONLINE.PRO and any highest line: names and
// cities come out without control characters and within their fields, and the list keeps
// the cursor on the screen.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/online_list.hpp"
#include "fuzz/fuzz_support.hpp"
#include "host/testing/test_host.hpp"

namespace {

std::string systemDirectory;

void CheckField(const std::string& text, size_t limit, const char* what) {
  if (text.size() > limit) FuzzFailure(std::string(what) + " longer than its field");
  // The cast matters: where char is signed, a byte such as 0x82 is negative and would count as
  // below 0x20.
  for (char character : text)
    if (static_cast<unsigned char>(character) < 0x20)
      FuzzFailure(std::string(what) + " holds a control character");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  systemDirectory = EnterScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The range takes in zero and negative limits as well as usable ones.
  const auto highestLine = input.ConsumeIntegralInRange<int16_t>(-2, 40);
  const auto probedLine = input.ConsumeIntegral<int16_t>();
  const std::string file = input.ConsumeRemainingBytesAsString();
  WriteFileBytes(systemDirectory + "ONLINE.PRO", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  TestHost host;
  host.data().systemDirectory = systemDirectory;
  host.data().config.highestLine = highestLine;
  host.run([&] {
    // Besides an arbitrary 16-bit number, which may be negative or far past the file's end, the
    // edges 0, 1 and the configured highest line are read on every input.
    for (int16_t line : {probedLine, int16_t{0}, int16_t{1}, highestLine}) {
      const OnlineListing entry = ReadOnlineRecord(line);
      CheckField(entry.name, 36, "name");
      CheckField(entry.city, 28, "city");
      if (entry.recipientName != entry.name && entry.recipientName != "Next User")
        FuzzFailure("recipient name");
    }
    DrawMenuHead();
    ListOnlineLines(1);
    DrawSeparator();
  });
  const ScreenModel& screen = host.screen();
  if (screen.cursorColumn() < 1 || screen.cursorColumn() > 80 || screen.cursorRow() < 1 ||
      screen.cursorRow() > 25)
    FuzzFailure("cursor off the screen");
  return 0;
}
