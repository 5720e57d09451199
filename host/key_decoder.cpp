#include "host/key_decoder.hpp"

#include <string_view>

#include "term/host.hpp"

namespace {

constexpr uint8_t EscapeByte = 0x1B;
constexpr uint8_t DeleteByte = 0x7F;
constexpr size_t LongestParameters = 16;

constexpr uint16_t FunctionKey(int number) { return static_cast<uint16_t>(Key::F1 + (number - 1) * 0x100); }

struct KeySequence {
  std::string_view sequence;  // the bytes after ESC
  uint16_t key;
};

// clang-format off
constexpr KeySequence KeySequences[] = {
    {"[A", Key::Up}, {"[B", Key::Down}, {"[C", Key::Right}, {"[D", Key::Left},
    {"OA", Key::Up}, {"OB", Key::Down}, {"OC", Key::Right}, {"OD", Key::Left},  // xterm application cursor keys
    {"[H", Key::Home},      // xterm, SyncTERM
    {"OH", Key::Home},      // xterm application mode
    {"[1~", Key::Home},     // VT220, Linux console
    {"[7~", Key::Home},     // rxvt
    {"[F", Key::End},       // xterm
    {"OF", Key::End},       // xterm application mode
    {"[4~", Key::End},      // VT220, Linux console
    {"[8~", Key::End},      // rxvt
    {"[K", Key::End},       // SyncTERM (ANSI-BBS)
    {"[2~", Key::Insert},
    {"[@", Key::Insert},    // SyncTERM (ANSI-BBS)
    {"[3~", Key::Delete},
    {"[5~", Key::PageUp},
    {"[6~", Key::PageDown},
    {"[V", Key::PageUp},    // SyncTERM (ANSI-BBS)
    {"[U", Key::PageDown},  // SyncTERM (ANSI-BBS)
    {"OP", FunctionKey(1)}, {"OQ", FunctionKey(2)}, {"OR", FunctionKey(3)}, {"OS", FunctionKey(4)},  // xterm, VT100
    {"[11~", FunctionKey(1)}, {"[12~", FunctionKey(2)}, {"[13~", FunctionKey(3)},  // VT220, rxvt
    {"[14~", FunctionKey(4)},
    {"[15~", FunctionKey(5)}, {"[17~", FunctionKey(6)}, {"[18~", FunctionKey(7)},
    {"[19~", FunctionKey(8)}, {"[20~", FunctionKey(9)}, {"[21~", FunctionKey(10)},
    {"[[A", FunctionKey(1)}, {"[[B", FunctionKey(2)}, {"[[C", FunctionKey(3)},  // Linux console
    {"[[D", FunctionKey(4)}, {"[[E", FunctionKey(5)},
};
// clang-format on

bool IsParameterByte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool IsFinalByte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Drops the modifier parameter that xterm adds to keys (ESC[1;5A is Ctrl-Up, ESC[3;2~
// Shift-Del): the key is the same key.
std::string WithoutModifiers(const std::string& introducer, const std::string& parameters,
                             uint8_t finalByte) {
  std::string first = parameters.substr(0, parameters.find(';'));
  if (introducer == "O" || (finalByte != '~' && first == "1")) first.clear();
  return introducer + first + static_cast<char>(finalByte);
}

}  // namespace

uint16_t LookUpKeySequence(const std::string& sequence) {
  for (const KeySequence& entry : KeySequences)
    if (entry.sequence == sequence) return entry.key;
  return Key::None;
}

KeyDecoder::KeyDecoder(Source keySource) : source(keySource) {}

uint16_t KeyDecoder::takeKey() {
  if (keys.empty()) return Key::None;
  const uint16_t key = keys.front();
  keys.pop_front();
  return key;
}

uint64_t KeyDecoder::deadline() const {
  return partial() ? lastByteTime + EscapeWaitMicroseconds : NoDeadline;
}

void KeyDecoder::advance(uint64_t nowMicroseconds) {
  if (!partial() || nowMicroseconds < deadline()) return;
  // A lone ESC is the Escape key; a sequence cut short is swallowed, never typed as text.
  if (state == State::Escape) emit(Key::Escape);
  state = State::Ground;
}

void KeyDecoder::feed(uint8_t byte, uint64_t nowMicroseconds) {
  advance(nowMicroseconds);
  lastByteTime = nowMicroseconds;
  switch (state) {
    case State::Ground:
      ground(byte);
      break;
    case State::Escape:
      escape(byte);
      break;
    default:
      sequence(byte);
      break;
  }
}

void KeyDecoder::ground(uint8_t byte) {
  const bool tail = afterCarriageReturn && (byte == '\n' || byte == 0);
  afterCarriageReturn = false;
  if (tail) return;
  switch (byte) {
    case 0:
      break;  // NUL is no key
    case '\r':
      emit(Key::Enter);
      afterCarriageReturn = true;
      break;
    case EscapeByte:
      state = State::Escape;
      break;
    case DeleteByte:
      emit(source == Source::LocalKeyboard ? Key::Backspace : Key::Delete);
      break;
    default:
      emit(byte);
      break;
  }
}

void KeyDecoder::escape(uint8_t byte) {
  parameters.clear();
  if (byte == '[' || byte == 'O') {
    introducer.assign(1, static_cast<char>(byte));
    state = byte == '[' ? State::Csi : State::Ss3;
    return;
  }
  // ESC before anything else was the Escape key on its own (an Alt key on some terminals).
  emit(Key::Escape);
  state = State::Ground;
  ground(byte);
}

void KeyDecoder::sequence(uint8_t byte) {
  if (state == State::Csi && introducer == "[" && parameters.empty() && byte == '[') {
    introducer = "[[";
    state = State::LinuxFunction;
    return;
  }
  if (IsFinalByte(byte)) {
    finish(byte);
    return;
  }
  if (!IsParameterByte(byte)) {
    abandon(byte);
    return;
  }
  if (state == State::LinuxFunction) state = State::Discard;
  if (state != State::Discard) parameters += static_cast<char>(byte);
  if (parameters.size() > LongestParameters) state = State::Discard;
}

void KeyDecoder::finish(uint8_t finalByte) {
  if (state != State::Discard) {
    const uint16_t key = LookUpKeySequence(WithoutModifiers(introducer, parameters, finalByte));
    if (key != Key::None) emit(key);
  }
  state = State::Ground;
}

// A byte that cannot be part of a sequence ends it unread; the byte itself counts as typed.
void KeyDecoder::abandon(uint8_t byte) {
  state = State::Ground;
  ground(byte);
}
