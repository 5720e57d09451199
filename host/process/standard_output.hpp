// SPDX-License-Identifier: MIT
// The end of a command's output to stdout (a usage, a version, a list), as veldrin and
// veldrin-online print them: a write that failed (a full disk, a closed pipe, /dev/full) is
// a failure of the command, not a success with nothing to show.
#pragma once

// Flushes stdout; 0 when everything written reached it, else 1 after one line on stderr,
// "<program>: cannot write to standard output: <the system's reason>".
int FinishStandardOutput(const char* program);
