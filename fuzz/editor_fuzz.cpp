// SPDX-License-Identifier: MIT
// The message window under any sequence of key codes (all 65,536, weighted towards the
// editing keys and printable characters), of any size, with a replacement list, in insert
// and overwrite mode, refreshed after each key: the window's invariants hold after every
// key, and nothing is drawn outside the window and its frame.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/message_window.hpp"
#include "fuzz/fuzz_support.hpp"
#include "host/testing/test_host.hpp"

namespace {

// libFuzzer calls the initializer once, which leaves a replacement list on disk, and then the test
// function for each input. An input is spent in a fixed order: window bounds, flags, start text,
// and then keys, so changing that order gives saved inputs another meaning. The window lives only
// inside the host's run and is asked for a broken invariant after each key, while the screen is
// compared once, after the run has ended.
std::string listPath;

constexpr uint16_t EditingKeys[] = {Key::Backspace, Key::Enter,  0x14 /* Ctrl-T */, 0x19 /* Ctrl-Y */,
                                    Key::Home,      Key::Up,     Key::PageUp,       Key::Left,
                                    Key::Right,     Key::End,    Key::Down,         Key::PageDown,
                                    Key::Insert,    Key::Delete, Key::Escape};
constexpr char Typing[] = "abcdefghijklmnopqrstuvwxyz ABC .,!?>   teh adn";

// Of 16 kinds, 0-6 type from Typing, 7-8 give a code in 0x20-0x7F, 9-13 an editing key, and 14-15
// any 16-bit value. The last index into Typing is its size minus 2, which leaves out the
// terminating NUL.
uint16_t NextKey(FuzzedDataProvider& input) {
  const auto kind = input.ConsumeIntegralInRange<uint8_t>(0, 15);
  if (kind < 7)
    return static_cast<uint8_t>(Typing[input.ConsumeIntegralInRange<size_t>(0, sizeof Typing - 2)]);
  if (kind < 9) return input.ConsumeIntegralInRange<uint16_t>(0x20, 0x7F);
  if (kind < 14) return EditingKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(EditingKeys) - 1)];
  return input.ConsumeIntegral<uint16_t>();
}

// A start text: a piece repeated up to a length near the largest buffer.
std::string StartText(FuzzedDataProvider& input) {
  const std::string piece = input.ConsumeRandomLengthString(64);
  // Half of the inputs stay within 300 bytes, so that short texts are tried as often as huge ones.
  const auto length = input.ConsumeBool() ? input.ConsumeIntegralInRange<size_t>(0, 70000)
                                          : input.ConsumeIntegralInRange<size_t>(0, 300);
  std::string text;
  // An empty piece would never make the text grow, and the loop below would not end.
  if (piece.empty()) return text;
  while (text.size() < length) text += piece;
  // The last copy may overshoot: a piece of 64 with length 100 grows to 128 and is cut back to
  // 100.
  return text.substr(0, length);
}

void CheckUntouchedOutside(const ScreenModel& screen, int left, int top, int right, int bottom) {
  const ScreenModel::Cell blank;
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      // The frame may take two columns on either side and one row above and below: a window at
      // columns 10-70, rows 9-17 may touch columns 8-72, rows 8-18.
      const bool inside = column >= left - 2 && column <= right + 2 && row >= top - 1 && row <= bottom + 1;
      if (!inside && !(screen.cell(column, row) == blank))
        FuzzFailure("drawn outside the window and its frame");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  listPath = EnterScratchDirectory() + "VELDRIN.LST";
  // Lines alternate word and replacement: two of equal length, one that is empty (x) and one
  // longer than its word (abc).
  const std::string list = "teh\r\nthe\r\nadn\r\nand\r\nx\r\n\r\nabc\r\nABC DEF\r\n";
  WriteFileBytes(listPath, reinterpret_cast<const uint8_t*>(list.data()), list.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // These limits leave room for the frame on an 80 by 25 screen: left 3 reaches column 1, right 78
  // column 80, top 2 row 1 and bottom 24 row 25.
  const auto left = input.ConsumeIntegralInRange<int16_t>(3, 78);
  const auto right = input.ConsumeIntegralInRange<int16_t>(left, 78);
  const auto top = input.ConsumeIntegralInRange<int16_t>(2, 24);
  const auto bottom = input.ConsumeIntegralInRange<int16_t>(top, 24);
  const bool overwrite = input.ConsumeBool();
  const bool framed = input.ConsumeBool();
  const std::string start = StartText(input);

  TestHost host;
  host.run([&] {
    MessageWindow window(left, top, right, bottom, start.c_str());
    if (window.isFailed()) return;
    if (framed) window.setFrameStyle(0);
    window.loadReplacements(listPath.c_str());
    if (overwrite) window.handleKey(Key::Insert);
    window.redraw();
    // An exhausted provider keeps returning the lowest value, which would type 'a' without end, so
    // the loop stops with the input. The 2000 bounds the time of one run.
    for (int count = 0; count < 2000 && input.remaining_bytes() > 0; ++count) {
      const uint16_t key = NextKey(input);
      window.handleKey(key);
      const std::string broken = window.invariantViolation();
      if (!broken.empty()) FuzzFailure("after key " + std::to_string(key) + ": " + broken);
    }
  });
  CheckUntouchedOutside(host.screen(), left, top, right, bottom);
  return 0;
}
