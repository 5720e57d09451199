// SPDX-License-Identifier: MIT
#include "term/key_decoder.hpp"

#include "term/host.hpp"
#include "term/key_sequences.hpp"

namespace {

constexpr uint8_t EscapeByte = 0x1B;
constexpr uint8_t DeleteByteValue = 0x7F;
constexpr size_t LongestParameters = 16;  // no key's sequence is longer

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

KeyDecoder::Rules KeyDecoder::LocalKeyboard() { return {LocalWait, DeleteByte::Backspace}; }

KeyDecoder::Rules KeyDecoder::HostWaits() { return {LocalWait, DeleteByte::Delete}; }

KeyDecoder::Rules KeyDecoder::Caller(DeleteByte deleteByte) {
  Rules caller{CallerWait, deleteByte};
  caller.unfinishedAsTyped = true;
  caller.enterTail = false;  // the door's stream takes the LF after a CR as it comes
  return caller;
}

KeyDecoder::Rules KeyDecoder::DoorStream() {
  Rules door{std::nullopt, DeleteByte::Delete};
  door.doorForms = true;
  door.enterTail = false;
  return door;
}

KeyDecoder::KeyDecoder(const Rules& decoderRules) : rules(decoderRules) {}

uint16_t KeyDecoder::takeKey() {
  if (keys.empty()) return Key::None;
  const uint16_t key = keys.front();
  keys.pop_front();
  return key;
}

void KeyDecoder::reset() {
  state = State::Ground;
  keys.clear();
}

KeyDecoder::Time KeyDecoder::deadline() const {
  return partial() && rules.escapeWait ? lastByteTime + *rules.escapeWait : NoDeadline;
}

void KeyDecoder::advance(Time now) {
  if (!partial() || !rules.escapeWait || now < deadline()) return;
  unfinished();
}

void KeyDecoder::endSequence() {
  if (partial()) unfinished();
}

// A lone ESC is the Escape key, and so is ESC [ in the door's stream; other sequences cut
// short are swallowed unless the rules have them typed.
void KeyDecoder::unfinished() {
  if (state == State::Escape || rules.doorForms) {
    emit(Key::Escape);
  } else if (rules.unfinishedAsTyped && state != State::Discard) {
    emit(Key::Escape);
    for (const char byte : introducer + parameters) emit(static_cast<uint8_t>(byte));
  }
  state = State::Ground;
}

void KeyDecoder::feed(uint8_t byte, Time now) {
  advance(now);
  lastByteTime = now;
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

uint16_t KeyDecoder::deleteKey() const {
  switch (rules.deleteByte) {
    case DeleteByte::Backspace:
      return Key::Backspace;
    case DeleteByte::Delete:
      return Key::Delete;
    case DeleteByte::Auto:
      break;
  }
  return ansiBbs ? Key::Delete : Key::Backspace;
}

void KeyDecoder::ground(uint8_t byte) {
  const bool tail = rules.enterTail && afterCarriageReturn && (byte == '\n' || byte == 0);
  afterCarriageReturn = false;
  if (tail) return;
  if (rules.doorForms && byte != 0 && DoorControlKey(byte) != Key::None) {
    emit(DoorControlKey(byte));
    return;
  }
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
    case DeleteByteValue:
      emit(deleteKey());
      break;
    default:
      emit(byte);
      break;
  }
}

void KeyDecoder::escape(uint8_t byte) {
  parameters.clear();
  if (byte == '[' || (byte == 'O' && !rules.doorForms)) {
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
  if (rules.doorForms) {
    finishDoorSequence(byte);
    return;
  }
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
    const KeySequenceInfo found = LookUpKeySequence(WithoutModifiers(introducer, parameters, finalByte));
    if (found.onlyAnsiBbs) ansiBbs = true;
    if (found.key != Key::None) emit(found.key);
  }
  state = State::Ground;
}

// The door's stream knows ESC [ and one byte: a key of its forms, else the byte itself.
void KeyDecoder::finishDoorSequence(uint8_t finalByte) {
  const uint16_t key = DoorSequenceKey(finalByte);
  if (key != Key::None || finalByte != 0) emit(key != Key::None ? key : finalByte);
  state = State::Ground;
}

// A byte that cannot be part of a sequence ends it; the byte itself counts as typed.
void KeyDecoder::abandon(uint8_t byte) {
  unfinished();
  ground(byte);
}
