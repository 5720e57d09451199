// SPDX-License-Identifier: MIT
// The message file's reader on any file: header lines of at most 79 characters with a line
// break only at their end; the window loads the body within its buffers, keeps its
// invariants while it is shown and scrolled, and holds the body exactly when the file holds
// neither NUL nor the 0xFF filler.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/message_window.hpp"
#include "fuzz/fuzz_support.hpp"
#include "host/testing/test_host.hpp"
#include "message/message_store.hpp"

namespace {

std::string messagePath;

void CheckHeaderLine(const std::string& line, const char* what) {
  if (line.size() > MessageParts::HeaderLineLength) FuzzFailure(std::string(what) + " longer than 79");
  const size_t lineBreak = line.find('\n');
  if (lineBreak != std::string::npos && lineBreak + 1 != line.size())
    FuzzFailure(std::string(what) + " holds a line break before its end");
}

void CheckWindow(const EditWindow& window, const char* when) {
  const std::string broken = window.invariantViolation();
  if (!broken.empty()) FuzzFailure(std::string(when) + ": " + broken);
}

constexpr uint16_t ReadingKeys[] = {Key::PageDown, Key::Down, Key::End, Key::PageUp,
                                    Key::Right,    Key::Up,   Key::Home};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  messagePath = EnterScratchDirectory() + "VELDRIN.1";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const uint8_t keyChoice = input.ConsumeIntegral<uint8_t>();
  const std::string file = input.ConsumeRemainingBytesAsString();
  WriteFileBytes(messagePath, reinterpret_cast<const uint8_t*>(file.data()), file.size());

  WaitingMessage message;
  if (message.open(messagePath) != WaitingMessage::Found::Message)
    FuzzFailure("an existing message file did not open");
  if (message.rawBytes() != file) FuzzFailure("raw bytes differ from the file");
  CheckHeaderLine(message.sender(), "sender");
  CheckHeaderLine(message.subject(), "subject");

  TestHost host;
  host.run([&] {
    MessageWindow window(10, 9, 70, 17, "");
    window.setEditable(false);
    if (window.loadMessage(message.body(), message.rawBytes().size()) != 0)
      FuzzFailure("loadMessage failed on a readable file");
    window.redraw();
    CheckWindow(window, "after loading");
    if (file.find('\0') == std::string::npos && file.find('\xFF') == std::string::npos &&
        file.size() < 60000 && window.getText() != message.body())
      FuzzFailure("window text and the message's body differ");
    for (int step = 0; step < 12; ++step) {
      window.handleKey(ReadingKeys[(keyChoice + step) % std::size(ReadingKeys)]);
      CheckWindow(window, "while reading");
    }
  });
  return 0;
}
