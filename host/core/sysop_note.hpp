// SPDX-License-Identifier: MIT
// Notes for the sysop: a problem the sysop can fix (a missing directory, a file that cannot
// be read or written), one line each. Every note goes to stderr, which a BBS may send
// nowhere and a local console wipes with its first screen, and to the system log, where the
// journal keeps it.
#pragma once

#include <cstddef>
#include <string>

// The system log's socket, as syslog(3) knows it.
inline constexpr const char* SystemLogSocket = "/dev/log";

// "veldrin: <text>" on stderr: one line of at most NoteLimit bytes, and never a wait for it.
// A stderr that takes nothing now (a pipe the BBS drains later, or never) loses the line
// rather than keep the caller waiting. Control characters arrive as '?'.
inline constexpr size_t NoteLimit = 300;
void WriteNote(const std::string& text);

// "veldrin: warning: <note>" on stderr (WriteNote), and the note in the system log.
void TellSysop(const std::string& note);

// One datagram to the system log at `socketPath`, as syslog(3) sends it: facility user,
// level warning, ident veldrin with the process id, the local time. It does not wait: a log
// that is not there or cannot take the line now loses it. Control characters arrive as '?'.
void SendToSystemLog(const std::string& note, const char* socketPath = SystemLogSocket);
