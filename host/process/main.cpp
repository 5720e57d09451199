// SPDX-License-Identifier: MIT
// veldrin: the host. It reads its own options, and runs the door on the local terminal or
// for a remote caller with the rest of the command line.
#include <fcntl.h>

#include <cstdio>

#include "host/process/door_runner.hpp"
#include "host/process/host_options.hpp"
#include "host/process/standard_output.hpp"

namespace {

// A process started with standard input, output or error closed would hand that number to
// the first descriptor it opens (the signal pipe, a file) and then read or write it as the
// terminal. Each closed one is opened on /dev/null first.
void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // open() takes the lowest free number, which is fd: those below it are open by now.
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);
  }
}

}  // namespace

int main(int argumentCount, char** arguments) {
  OpenStandardDescriptors();
  HostOptionsResult parsed = ParseHostOptions(argumentCount, arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "veldrin: %s\n", parsed.error.c_str());
    return RefusedRunStatus;
  }
  if (parsed.options.help) {
    std::fputs(HostUsageText().c_str(), stdout);
    return FinishStandardOutput("veldrin");
  }
  if (parsed.options.version) {
    std::fputs(HostVersionText().c_str(), stdout);
    return FinishStandardOutput("veldrin");
  }
  if (parsed.options.waiting) return TellWaiting(parsed.options);
  return RunDoor(parsed.options, argumentCount > 0 ? arguments[0] : "veldrin");
}
