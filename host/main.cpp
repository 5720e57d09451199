// veldrin: the host. It reads its own options, and runs the door on the local terminal or
// for a remote caller with the rest of the command line.
#include <cstdio>

#include "host/door_runner.hpp"
#include "host/host_options.hpp"

int main(int argumentCount, char** arguments) {
  HostOptionsResult parsed = ParseHostOptions(argumentCount, arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "veldrin: %s\n", parsed.error.c_str());
    return RefusedRunStatus;
  }
  if (parsed.options.help) {
    std::fputs(HostUsageText().c_str(), stdout);
    return 0;
  }
  if (parsed.options.version) {
    std::fputs(HostVersionText().c_str(), stdout);
    return 0;
  }
  return RunDoor(parsed.options, argumentCount > 0 ? arguments[0] : "veldrin");
}
