// SPDX-License-Identifier: MIT
#include "term/key_sequences.hpp"

#include <array>

#include "term/host.hpp"

namespace {

constexpr uint16_t FunctionKey(int number) { return static_cast<uint16_t>(Key::F1 + (number - 1) * 0x100); }

struct KeySequence {
  std::string_view afterEscape;
  uint16_t key;
  bool doorForm = false;     // the form the door's input stream reads (ESC [ and one byte)
  bool onlyAnsiBbs = false;  // no terminal but a SyncTERM-class one sends it
};

constexpr bool Door = true;
constexpr bool Other = false;
constexpr bool AnsiBbsOnly = true;

// clang-format off
constexpr KeySequence KeySequences[] = {
    {"[A", Key::Up, Door}, {"[B", Key::Down, Door}, {"[C", Key::Right, Door}, {"[D", Key::Left, Door},
    {"OA", Key::Up}, {"OB", Key::Down}, {"OC", Key::Right}, {"OD", Key::Left},  // xterm application mode
    {"[H", Key::Home, Door},                    // xterm, SyncTERM
    {"OH", Key::Home},                          // xterm application mode
    {"[1~", Key::Home},                         // VT220, Linux console, PuTTY
    {"[7~", Key::Home},                         // rxvt, urxvt
    {"[K", Key::End, Door, AnsiBbsOnly},        // SyncTERM (ANSI-BBS)
    {"[F", Key::End},                           // xterm
    {"OF", Key::End},                           // xterm application mode
    {"[4~", Key::End},                          // VT220, Linux console, PuTTY
    {"[8~", Key::End},                          // rxvt, urxvt
    {"[2~", Key::Insert},                       // xterm, VT220
    {"[@", Key::Insert, Other, AnsiBbsOnly},    // SyncTERM (ANSI-BBS)
    {"[3~", Key::Delete},                       // xterm, VT220, Linux console
    {"[5~", Key::PageUp},                       // xterm, VT220
    {"[6~", Key::PageDown},                     // xterm, VT220
    {"[V", Key::PageUp, Other, AnsiBbsOnly},    // SyncTERM (ANSI-BBS)
    {"[U", Key::PageDown, Other, AnsiBbsOnly},  // SyncTERM (ANSI-BBS)
    {"OP", FunctionKey(1)}, {"OQ", FunctionKey(2)}, {"OR", FunctionKey(3)}, {"OS", FunctionKey(4)},  // xterm
    {"[11~", FunctionKey(1)}, {"[12~", FunctionKey(2)}, {"[13~", FunctionKey(3)},  // VT220, rxvt
    {"[14~", FunctionKey(4)},
    {"[15~", FunctionKey(5)}, {"[17~", FunctionKey(6)}, {"[18~", FunctionKey(7)},
    {"[19~", FunctionKey(8)}, {"[20~", FunctionKey(9)}, {"[21~", FunctionKey(10)},
    {"[[A", FunctionKey(1)}, {"[[B", FunctionKey(2)}, {"[[C", FunctionKey(3)},  // Linux console
    {"[[D", FunctionKey(4)}, {"[[E", FunctionKey(5)},
};
// clang-format on

// The door's single-byte forms of editing keys.
struct ControlByte {
  uint8_t byte;
  uint16_t key;
};
constexpr ControlByte DoorControls[] = {
    {0x03, Key::PageDown}, {0x12, Key::PageUp}, {0x16, Key::Insert}, {0x7F, Key::Delete}};

// The door's form of a key that has one: its control byte, or ESC and its door sequence.
struct DoorForm {
  uint16_t key;
  char bytes[4];
};

constexpr DoorForm BuildDoorForm(uint16_t key) {
  for (const ControlByte& control : DoorControls)
    if (control.key == key) return {key, {static_cast<char>(control.byte)}};
  for (const KeySequence& entry : KeySequences)
    if (entry.doorForm && entry.key == key) return {key, {0x1B, entry.afterEscape[0], entry.afterEscape[1]}};
  return {key, {}};
}

constexpr DoorForm DoorForms[] = {
    BuildDoorForm(Key::Up),     BuildDoorForm(Key::Down),     BuildDoorForm(Key::Left),
    BuildDoorForm(Key::Right),  BuildDoorForm(Key::Home),     BuildDoorForm(Key::End),
    BuildDoorForm(Key::PageUp), BuildDoorForm(Key::PageDown), BuildDoorForm(Key::Insert),
    BuildDoorForm(Key::Delete),
};

}  // namespace

KeySequenceInfo LookUpKeySequence(std::string_view afterEscape) {
  for (const KeySequence& entry : KeySequences)
    if (entry.afterEscape == afterEscape) return {entry.key, entry.onlyAnsiBbs};
  return {};
}

uint16_t DoorSequenceKey(uint8_t finalByte) {
  for (const KeySequence& entry : KeySequences)
    if (entry.doorForm && static_cast<uint8_t>(entry.afterEscape[1]) == finalByte) return entry.key;
  return Key::None;
}

uint16_t DoorControlKey(uint8_t byte) {
  for (const ControlByte& control : DoorControls)
    if (control.byte == byte) return control.key;
  return Key::None;
}

std::string_view DoorBytesFor(uint16_t key) {
  static const std::array<char, 0x100> plain = [] {
    std::array<char, 0x100> bytes{};
    for (size_t byte = 0; byte < bytes.size(); ++byte) bytes[byte] = static_cast<char>(byte);
    return bytes;
  }();
  if (key <= 0xFF) return {&plain[key], 1};
  for (const DoorForm& form : DoorForms)
    if (form.key == key) return form.bytes;
  return {};
}
