// Rewrites the keys a remote caller's terminal sends into the ANSI-BBS forms that the door's
// input stream decodes (ESC[A-D, ESC[H Home, ESC[K End, BS, DEL as Delete, Ctrl-R/C/V).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The key forms a caller's terminal sends: SyncTERM-class (Backspace 0x08, Delete 0x7F) or
// xterm-class (Backspace 0x7F, Delete ESC[3~). Both send the escape sequences of the table.
enum class KeyDialect { AnsiBbs, Xterm };

// "ansi-bbs" or "xterm"; anything else gives nothing.
std::optional<KeyDialect> KeyDialectFromName(std::string_view name);

// Stateful across reads: an escape sequence split between reads is kept until it is complete,
// and released unchanged once no byte of it has come for HoldMilliseconds (a lone ESC).
class KeyDialectRewriter {
 public:
  static constexpr uint32_t HoldMilliseconds = 40;

  explicit KeyDialectRewriter(KeyDialect dialect);

  // The door's bytes for `bytes` received at `nowMilliseconds`.
  std::string rewrite(std::string_view bytes, uint64_t nowMilliseconds);
  // Releases a kept sequence once it is older than HoldMilliseconds; "" otherwise.
  std::string release(uint64_t nowMilliseconds);
  bool holding() const { return !pending.empty(); }

 private:
  void take(char byte, std::string& out);
  void finishSequence(std::string& out);

  KeyDialect dialect;
  std::string pending;      // an incomplete sequence, starting with ESC
  bool discarding = false;  // inside a sequence longer than any key
  uint64_t lastByteTime = 0;
};
