// SPDX-License-Identifier: MIT
// Turns the bytes of a keyboard or a remote line into key codes. Pure: bytes and the time
// they arrived go in, keys come out; it does no I/O, so the lone ESC is a question of the
// time given to it on its owner's clock. The door's stream, which has no clock, counts its
// polls of the line instead and ends a sequence itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

class KeyDecoder {
 public:
  // What DEL (0x7F) is: Backspace (Linux terminals, xterm-class callers), Delete (the
  // ANSI-BBS forms of SyncTERM-class callers and of the door's stream), or Backspace until
  // the caller shows it is SyncTERM-class by a form only those terminals send (never by BS,
  // which is also Ctrl-H on a Linux terminal).
  enum class DeleteByte : uint8_t { Backspace, Delete, Auto };

  // When a byte arrived: the time since the start of its owner's clock.
  using Time = std::chrono::microseconds;
  static constexpr Time NoDeadline = Time::max();

  struct Rules {
    // Bytes of one sequence come no further apart than this; none where the owner ends a
    // sequence itself (endSequence).
    std::optional<Time> escapeWait;
    DeleteByte deleteByte = DeleteByte::Delete;
    // The door's stream: ESC [ and one byte, its control bytes as keys; ESC [ and silence is
    // the Escape key.
    bool doorForms = false;
    // A sequence cut short by silence or by a byte that cannot belong to it goes on as the
    // keys of its bytes (ESC as the Escape key) instead of being swallowed.
    bool unfinishedAsTyped = false;
    bool enterTail = true;  // a LF or NUL right after a CR is the rest of its Enter
  };

  // The local keyboard.
  static Rules LocalKeyboard();
  // The door's bytes of the remote line as the host's own waits read them.
  static Rules HostWaits();
  // A caller's terminal on the remote line.
  static Rules Caller(DeleteByte deleteByte);
  // The door's input stream, whose wait is counted in its polls of the line.
  static Rules DoorStream();

  static constexpr std::chrono::milliseconds LocalWait{30};
  static constexpr std::chrono::milliseconds CallerWait{40};  // a network adds its own gaps

  explicit KeyDecoder(const Rules& rules = LocalKeyboard());

  // One byte that arrived at `now` (times never go back).
  void feed(uint8_t byte, Time now);
  // One byte, where the owner ends a sequence itself and times do not count.
  void feed(uint8_t byte) { feed(byte, lastByteTime); }
  // Time passed without a byte: a partial sequence whose wait is over ends now.
  void advance(Time now);
  // The wait for the rest of a partial sequence is over now, however long it was.
  void endSequence();
  // What DEL is from the next byte on.
  void setDeleteByte(DeleteByte deleteByte) { rules.deleteByte = deleteByte; }
  // Forgets a partial sequence and every key not yet taken.
  void reset();

  bool keyReady() const { return !keys.empty(); }
  size_t keysReady() const { return keys.size(); }
  uint16_t takeKey();  // the oldest decoded key, or 0 if none
  bool partial() const { return state != State::Ground; }
  Time deadline() const;  // when advance() ends the partial sequence, or NoDeadline

  // The caller has shown it is SyncTERM-class (DeleteByte::Auto: DEL is Delete from now on).
  bool ansiBbsShown() const { return ansiBbs; }

  // A CR was the last byte: a LF or NUL that follows is the rest of the same Enter.
  bool carriageReturnTail() const { return afterCarriageReturn; }
  void forgetCarriageReturn() { afterCarriageReturn = false; }

 private:
  enum class State : uint8_t { Ground, Escape, Csi, Ss3, LinuxFunction, Discard };

  void ground(uint8_t byte);
  void escape(uint8_t byte);
  void sequence(uint8_t byte);
  void finish(uint8_t finalByte);
  void finishDoorSequence(uint8_t finalByte);
  void abandon(uint8_t byte);
  void unfinished();
  uint16_t deleteKey() const;
  void emit(uint16_t key) { keys.push_back(key); }

  Rules rules;
  State state = State::Ground;
  std::string introducer;  // "[", "O" or "[[" after the ESC
  std::string parameters;  // parameter and intermediate bytes of the sequence
  Time lastByteTime{};
  bool afterCarriageReturn = false;
  bool ansiBbs = false;
  std::deque<uint16_t> keys;
};
