// SPDX-License-Identifier: MIT
// Rewrites the keys a remote caller's terminal sends into the ANSI-BBS forms that the door's
// input stream reads (ESC[A-D, ESC[H Home, ESC[K End, BS, DEL as Delete, Ctrl-R/C/V): the
// caller's bytes are decoded once, and each key is handed on in the door's form.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/host_clock.hpp"
#include "term/key_decoder.hpp"

// The key forms a caller's terminal sends: SyncTERM-class (Backspace 0x08, Delete 0x7F),
// xterm-class (Backspace 0x7F, Delete ESC[3~), or not known yet: 0x7F is Backspace until the
// caller sends a key only SyncTERM-class terminals send. All send the escape sequences of the
// key table.
enum class KeyDialect { AnsiBbs, Xterm, Auto };

// "ansi-bbs", "xterm" or "auto"; anything else gives nothing.
std::optional<KeyDialect> KeyDialectFromName(std::string_view name);

// Stateful across reads: an escape sequence split between reads is kept until it is complete,
// and a lone ESC is handed on once no byte has followed it for Hold.
class KeyDialectRewriter {
 public:
  static constexpr std::chrono::milliseconds Hold = KeyDecoder::CallerWait;

  explicit KeyDialectRewriter(KeyDialect dialect);

  // The door's bytes for `bytes` received at `now`.
  std::string rewrite(std::string_view bytes, HostTime now);
  // What a kept sequence has become once it is older than Hold; "" otherwise.
  std::string release(HostTime now);
  // What a kept sequence has become, however old it is.
  std::string releaseAll();
  bool holding() const { return decoder.partial(); }
  // When a kept sequence is due, or Never.
  HostTime deadline() const;
  // The caller's terminal is known now (it said what it is): its keys from the next byte on.
  void setDialect(KeyDialect dialect);
  // The caller has shown it is SyncTERM-class.
  bool ansiBbsShown() const { return decoder.ansiBbsShown(); }

 private:
  void takeKeys(std::string& out);

  KeyDecoder decoder;
};
