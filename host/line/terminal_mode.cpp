// SPDX-License-Identifier: MIT
#include "host/line/terminal_mode.hpp"

#include <unistd.h>

RawTerminalMode::RawTerminalMode(int terminalFd) : fd(terminalFd) {
  // On any failure here saved stays false, so restore() never applies an original that was not
  // filled in.
  if (fd < 0 || !isatty(fd) || tcgetattr(fd, &original) != 0) return;
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // With both at zero, a read with no input returns 0 at once instead of blocking.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  saved = tcsetattr(fd, TCSANOW, &raw) == 0;
}

void RawTerminalMode::restore() {
  if (!saved) return;
  // TCSADRAIN lets output already written leave in raw mode first.
  tcsetattr(fd, TCSADRAIN, &original);
  saved = false;
}
