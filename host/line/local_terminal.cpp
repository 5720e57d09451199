// SPDX-License-Identifier: MIT
#include "host/line/local_terminal.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// Compares the device numbers behind the descriptors, so two separate opens of one terminal still
// match; a failed fstat counts as different.
bool SameTerminal(int first, int second) {
  struct stat one {
  }, two{};
  return fstat(first, &one) == 0 && fstat(second, &two) == 0 && one.st_rdev == two.st_rdev;
}

}  // namespace

LocalTerminal::LocalTerminal(int inputFd, int outputFd, bool utf8Keyboard)
    : keyboardFd(inputFd), screenFd(outputFd), utf8(utf8Keyboard) {
  keyboardMode = std::make_unique<RawTerminalMode>(keyboardFd);
  // Modes belong to the terminal, not to the descriptor, so keyboardMode already covers a screen
  // on the same one.
  if (screenFd >= 0 && isatty(screenFd) && !(keyboardFd >= 0 && SameTerminal(keyboardFd, screenFd))) {
    screenMode = std::make_unique<RawTerminalMode>(screenFd);
  }
}

bool LocalTerminal::pump(HostTime now) {
  if (keyboardFd < 0) return false;
  pollfd ready{keyboardFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return false;
  unsigned char buffer[256];
  // A hangup without POLLIN skips the read and leaves count at 0, which ends the keyboard below
  // just as end of input does.
  long count = (ready.revents & POLLIN) != 0 ? read(keyboardFd, buffer, sizeof buffer) : 0;
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (count <= 0) {
    gone = true;
    // Later pumps return at their first check, and inputFd() gives -1.
    keyboardFd = -1;
    return false;
  }
  std::string typed(reinterpret_cast<const char*>(buffer), static_cast<size_t>(count));
  if (utf8) typed = utf8Input.feed(typed);
  for (char byte : typed) decoder.feed(static_cast<uint8_t>(byte), now.time_since_epoch());
  return true;
}

uint16_t LocalTerminal::takeKey(HostTime now) {
  // Time moves on before the key is taken, so that a lone ESC can fall due without further input.
  decoder.advance(now.time_since_epoch());
  return decoder.takeKey();
}

void LocalTerminal::send(std::string_view bytes) {
  while (screenFd >= 0 && !bytes.empty()) {
    long written = write(screenFd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      screenFd = -1;  // the terminal has gone; the run goes on for a remote caller
      return;
    }
    // A write may be partial: 60 of 100 bytes taken leaves 40 for the next round.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void LocalTerminal::restore() {
  if (keyboardMode) keyboardMode->restore();
  if (screenMode) screenMode->restore();
}
