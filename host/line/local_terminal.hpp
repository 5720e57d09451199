// SPDX-License-Identifier: MIT
// The terminal the host runs in: its keyboard through the key decoder, and the screen the
// local encoder draws on. Raw mode is on for the time of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/core/host_clock.hpp"
#include "host/line/terminal_mode.hpp"
#include "host/line/utf8_input.hpp"
#include "term/key_decoder.hpp"

class LocalTerminal {
 public:
  // Either fd may be -1: no keyboard, or no screen.
  LocalTerminal(int inputFd, int outputFd, bool utf8Keyboard);

  // Reads what has been typed; true when any byte came.
  bool pump(HostTime now);
  uint16_t takeKey(HostTime now);  // a decoded key, or 0
  bool keyReady() const { return decoder.keyReady(); }
  HostTime deadline() const { return HostTime(decoder.deadline()); }  // of a lone ESC, or Never

  // -1 once the keyboard has gone (end of input, a hung-up terminal).
  int inputFd() const { return keyboardFd; }
  bool keyboardGone() const { return gone; }

  void send(std::string_view bytes);
  void restore();  // the terminal's own modes again

 private:
  int keyboardFd;
  int screenFd;
  bool gone = false;
  KeyDecoder decoder{KeyDecoder::LocalKeyboard()};
  bool utf8;  // the keyboard types UTF-8, which becomes CP437 for the door
  Utf8InputDecoder utf8Input;
  std::unique_ptr<RawTerminalMode> keyboardMode;
  std::unique_ptr<RawTerminalMode> screenMode;  // only when the screen is another terminal
};
