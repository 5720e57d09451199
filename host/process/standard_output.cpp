// SPDX-License-Identifier: MIT
#include "host/process/standard_output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

int FinishStandardOutput(const char* program) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  // The stream's error flag may come from an earlier write, leaving errno at 0 here; EIO then
  // supplies the reason.
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, std::strerror(error));
  return 1;
}
