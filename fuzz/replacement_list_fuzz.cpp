// SPDX-License-Identifier: MIT
// loadReplacements on any list file, then typing words with delimiters: the list holds
// whole pairs of lines of at most 39 characters, and the window keeps its invariants while
// listed words are replaced.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "editor/message_window.hpp"
#include "fuzz/fuzz_support.hpp"
#include "host/testing/test_host.hpp"

namespace {

std::string listPath;

void CheckWindow(const EditWindow& window) {
  const std::string broken = window.invariantViolation();
  if (!broken.empty()) FuzzFailure("after a key: " + broken);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  listPath = EnterScratchDirectory() + "VELDRIN.LST";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string typed = input.ConsumeRandomLengthString(400);
  const std::string list = input.ConsumeRemainingBytesAsString();
  WriteFileBytes(listPath, reinterpret_cast<const uint8_t*>(list.data()), list.size());

  TestHost host;
  host.run([&] {
    MessageWindow window(10, 9, 70, 17, "");
    if (window.loadReplacements(listPath.c_str()) != 0) FuzzFailure("an existing list did not load");
    for (int16_t pair = 0; pair < window.replacementList().pairCount(); ++pair) {
      if (window.replacementList().word(pair) == nullptr ||
          window.replacementList().replacement(pair) == nullptr)
        FuzzFailure("half a pair");
      if (std::strlen(window.replacementList().word(pair)) > 39 ||
          std::strlen(window.replacementList().replacement(pair)) > 39)
        FuzzFailure("a list entry longer than 39");
    }
    window.redraw();
    // The typed text is the list's own words, so that replacements happen.
    for (char character : typed) {
      const auto byte = static_cast<uint8_t>(character);
      window.handleKey(byte < 0x20 && byte != Key::Enter && byte != Key::Backspace ? ' ' : byte);
      CheckWindow(window);
    }
    for (int16_t pair = 0; pair < window.replacementList().pairCount(); ++pair) {
      for (const char* word = window.replacementList().word(pair); *word != '\0'; ++word) {
        window.handleKey(static_cast<uint8_t>(*word));
        CheckWindow(window);
      }
      window.handleKey(' ');
      CheckWindow(window);
    }
  });
  return 0;
}
