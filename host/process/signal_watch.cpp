// SPDX-License-Identifier: MIT
#include "host/process/signal_watch.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace {

// Volatile sig_atomic_t is the type a handler may set while the interrupted code reads it.
volatile sig_atomic_t receivedSignal = 0;
int wakePipe[2] = {-1, -1};  // written by the handler, so that a wait begun just before wakes

// Every signal whose default would kill the door without its way out, and the ones ignored.
constexpr std::array<int, 12> WatchedSignals{SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                             SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE, SIGXFSZ, SIGTSTP};

bool IsIgnored(int signalNumber) {
  return signalNumber == SIGPIPE || signalNumber == SIGXFSZ || signalNumber == SIGTSTP;
}
// Kept in the order of WatchedSignals, so one index restores each signal's own disposition.
std::array<struct sigaction, WatchedSignals.size()> previousActions{};

void NoteSignal(int signalNumber) {
  receivedSignal = signalNumber;
  if (wakePipe[1] >= 0) {
    // The pipe is non-blocking, so a full one drops the byte instead of hanging the handler; the
    // bytes already in it keep it readable.
    [[maybe_unused]] ssize_t ignored = write(wakePipe[1], "", 1);
  }
}

}  // namespace

SignalWatch::SignalWatch() {
  receivedSignal = 0;
  // Made before the handlers go in, so the first signal finds it ready. Without a pipe the flag
  // alone reports signals.
  if (pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
  for (size_t index = 0; index < WatchedSignals.size(); ++index) {
    struct sigaction action {};
    action.sa_handler = IsIgnored(WatchedSignals[index]) ? SIG_IGN : NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(WatchedSignals[index], &action, &previousActions[index]);
  }
}

SignalWatch::~SignalWatch() {
  for (size_t index = 0; index < WatchedSignals.size(); ++index) {
    sigaction(WatchedSignals[index], &previousActions[index], nullptr);
  }
  // Closed only after the old dispositions are back, or NoteSignal could write to a closed or
  // reused descriptor.
  for (int& fd : wakePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int SignalWatch::received() { return receivedSignal; }

int SignalWatch::wakeFd() { return wakePipe[0]; }
