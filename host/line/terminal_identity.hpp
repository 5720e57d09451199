// SPDX-License-Identifier: MIT
// Who the caller's terminal is, asked before the first key that matters: its own answer to
// a device-attributes query, and the name telnet gives (TERMINAL-TYPE). Until the terminal
// has answered, or the moment allowed for the answer is over, the caller's bytes wait here,
// so that no key is read in a dialect not yet known; the answer itself is never handed on.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/host_clock.hpp"
#include "host/line/key_dialect.hpp"

// The dialect of a terminal that telnet named, for the names known to send one or the
// other; nothing for any other name.
std::optional<KeyDialect> KeyDialectOfTerminal(std::string_view terminalName);

// The dialect of a terminal by its answer to ESC[c (the bytes after ESC[, up to the final
// c): CTerm's "=67;84;101;114;109;…" (SyncTERM) is ANSI-BBS, a VT-class "?…" (xterm, PuTTY,
// the Linux console, tmux) is xterm-class; nothing for any other answer.
std::optional<KeyDialect> KeyDialectOfAttributes(std::string_view answer);

class TerminalIdentification {
 public:
  static constexpr std::string_view Query = "\x1b[c";  // primary device attributes
  // Long enough for a caller across the world to answer, short enough not to be noticed by
  // one whose terminal answers nothing.
  static constexpr std::chrono::milliseconds AnswerWait{500};
  // A caller who types this much meanwhile is not waiting for an answer either: the wait
  // ends, and only these first bytes are looked through for the answer.
  static constexpr size_t LongestWait = 4096;

  // The caller's bytes that arrived at `now`: what may go on. While the answer is awaited,
  // nothing; the wait starts with the first bytes or release.
  std::string feed(std::string_view bytes, HostTime now);
  // What waited, once the answer has come or the wait is over; "" otherwise and afterwards.
  std::string release(HostTime now);
  // The name the terminal gave through telnet.
  void nameTold(std::string_view name);
  // Drops what the caller typed so far, but not the start of an answer still arriving.
  void discardTyped();

  bool waiting() const { return !settled; }
  // When the wait ends, once it has started.
  std::optional<HostTime> deadline() const;
  // What the terminal said it is: its attributes first (the terminal itself answers them),
  // else its name; nothing when neither is known.
  std::optional<KeyDialect> dialect() const;

 private:
  void start(HostTime now);
  bool takeAnswer();
  size_t unfinishedAnswer() const;

  bool settled = false;
  std::optional<HostTime> askedAt;
  std::string held;
  std::optional<KeyDialect> byAttributes;
  std::optional<KeyDialect> byName;
};
