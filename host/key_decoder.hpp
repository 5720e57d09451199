// Turns the bytes of a keyboard or a remote line into key codes. Pure: bytes and the time
// they arrived go in, keys come out; it does no I/O, so the lone ESC is a question of the
// time given to it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

class KeyDecoder {
 public:
  // What 0x7F means: Linux terminals send it for Backspace; on the remote line, in the
  // ANSI-BBS forms the door reads, it is Delete.
  enum class Source : uint8_t { LocalKeyboard, RemoteLine };

  // A sequence whose bytes arrive further apart than this is no sequence: a lone ESC is
  // the Escape key once this much time has passed since it came.
  static constexpr uint64_t EscapeWaitMicroseconds = 30000;
  static constexpr uint64_t NoDeadline = UINT64_MAX;

  explicit KeyDecoder(Source source = Source::LocalKeyboard);

  // One byte that arrived at `nowMicroseconds` (times never go back).
  void feed(uint8_t byte, uint64_t nowMicroseconds);
  // Time passed without a byte: a partial sequence whose wait is over ends now.
  void advance(uint64_t nowMicroseconds);

  bool keyReady() const { return !keys.empty(); }
  uint16_t takeKey();  // the oldest decoded key, or 0 if none
  bool partial() const { return state != State::Ground; }
  uint64_t deadline() const;  // when advance() ends the partial sequence, or NoDeadline

  // A CR was the last byte: a LF or NUL that follows is the rest of the same Enter.
  bool carriageReturnTail() const { return afterCarriageReturn; }
  void forgetCarriageReturn() { afterCarriageReturn = false; }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Discard };

  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void sequence(uint8_t byte);
  void finish(uint8_t finalByte);
  void abandon(uint8_t byte);
  void emit(uint16_t key) { keys.push_back(key); }

  Source source;
  State state = State::Ground;
  std::string introducer;  // "[", "O" or "[[" after the ESC
  std::string parameters;  // parameter and intermediate bytes of the sequence
  uint64_t lastByteTime = 0;
  bool afterCarriageReturn = false;
  std::deque<uint16_t> keys;
};

// The key a complete sequence (without its ESC, modifiers removed, for example "[A" or
// "[11~") stands for, or 0 if it is unknown.
uint16_t LookUpKeySequence(const std::string& sequence);
