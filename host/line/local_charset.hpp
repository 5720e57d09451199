// SPDX-License-Identifier: MIT
// The character set of the local terminal, from the locale variables: UTF-8 unless the
// locale names another one; CP437 as it is only where the locale names CP437 itself. The process's own locale
// stays "C", so the door's formatting never changes with it.
#pragma once

#include "host/terminal/terminal_encoder.hpp"

// The first non-empty of LC_ALL, LC_CTYPE and LANG decides; none, "C" or "POSIX" is UTF-8.
TerminalCharset LocalCharsetFromLocale(const char* lcAll, const char* lcCtype, const char* lang);
TerminalCharset LocalCharset();  // from the environment
