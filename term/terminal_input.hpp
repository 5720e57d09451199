// SPDX-License-Identifier: MIT
// Gathers the caller's keys from the local keyboard, the remote line (ANSI cursor keys and
// a few control characters decoded) and a playback file "_INPUT_.nnn", as one set of key
// codes. It never waits, except briefly for the rest of a remote ESC sequence.
#pragma once

#include <cstdint>
#include <cstdio>

#include "term/key_decoder.hpp"
#include "term/terminal_stream.hpp"

class TerminalInput : public TerminalStream {
 public:
  static constexpr uint16_t FromKeyboard = 0x01;
  static constexpr uint16_t FromRemote = 0x20;
  static constexpr uint16_t FromPlayback = 0x40;

  TerminalInput();
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  void setFlags(uint16_t value) { inputFlags = value; }
  uint16_t flags() const { return inputFlags; }

  uint16_t keyWaiting();  // the flag bit of the first source with a key, or 0
  uint16_t getKey();      // the next key code from that source, or 0

  uint16_t setPlaybackFile(const char* name);  // 0 success, 1 the reopen failed
  const char* playbackFileName() const { return playbackName; }

  static uint16_t InputCounter();  // streams made so far in this run

  // How many empty polls of the line after a byte end a sequence begun with ESC.
  static constexpr int SequenceWaitPolls = 1000;

 private:
  char playbackName[128] = {};
  uint32_t consumed = 0;
  FILE* playback = nullptr;
  int16_t held = -1;  // a remote character taken but not yet delivered, -1 for none
  uint16_t inputFlags = 0;
  uint16_t waitingSource = 0;  // the source the last keyWaiting named, 0 for none
  KeyDecoder remoteKeys{KeyDecoder::DoorStream()};

  uint16_t remoteKey();
  uint16_t playbackKey();
  uint32_t playbackLength();
  void openPlayback(bool mustBeNew);
};
