// SPDX-License-Identifier: MIT
// The signals that end a run (SIGINT, SIGTERM, SIGHUP, and the others whose default is to
// kill: SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF) only set a flag, which the
// host's next service call turns into the end of the door, so that the terminal is restored
// and the windows' temporary files are deleted on the ordinary way out. SIGPIPE is ignored:
// a caller who hangs up is a lost carrier, not a killed process. SIGXFSZ is ignored: a write
// past the file-size limit fails like a full disk, and the save says so. SIGTSTP is
// ignored: a stopped door would leave its caller's line hanging.
#pragma once

class SignalWatch {
 public:
  SignalWatch();   // installs the handlers, without SA_RESTART, so that a wait returns EINTR
  ~SignalWatch();  // puts back the previous dispositions
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that asked for the end, or 0.
  static int received();
  // Readable once a signal has come (-1 when no watch is installed): waits include it.
  static int wakeFd();
};
