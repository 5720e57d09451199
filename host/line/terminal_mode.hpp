// SPDX-License-Identifier: MIT
// Raw mode of a terminal for the time of a run: no echo, no line editing, no signal keys,
// no output translation, reads that return at once. The saved mode comes back when the
// owner is destroyed or restore() is called, whichever is first.
#pragma once

#include <termios.h>

class RawTerminalMode {
 public:
  explicit RawTerminalMode(int fd);  // does nothing when fd is not a terminal
  ~RawTerminalMode() { restore(); }
  RawTerminalMode(const RawTerminalMode&) = delete;
  RawTerminalMode& operator=(const RawTerminalMode&) = delete;

  bool active() const { return saved; }
  void restore();

 private:
  int fd;
  bool saved = false;
  termios original{};
};
