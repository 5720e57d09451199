#include "host/key_dialect.hpp"

#include <array>

namespace {

constexpr char Escape = 0x1B;
constexpr size_t LongestSequence = 16;  // longer than any key: dropped to its end

// A key sequence (after its ESC) and what the door reads for it.
struct SequenceRewrite {
  std::string_view sequence;
  std::string_view door;
};

constexpr std::array<SequenceRewrite, 25> Rewrites = {{
    {"[A", "\x1b[A"},  {"[B", "\x1b[B"}, {"[C", "\x1b[C"},
    {"[D", "\x1b[D"},  {"[H", "\x1b[H"},  // Home: SyncTERM, xterm
    {"[K", "\x1b[K"},                     // End: SyncTERM
    {"OA", "\x1b[A"},  {"OB", "\x1b[B"},  // arrows in application cursor mode: xterm, VT100
    {"OC", "\x1b[C"},  {"OD", "\x1b[D"}, {"[1~", "\x1b[H"},  // Home: Linux console, PuTTY, VT220
    {"[7~", "\x1b[H"},                                       // Home: rxvt, urxvt
    {"OH", "\x1b[H"},                                        // Home: xterm application mode
    {"[4~", "\x1b[K"},                                       // End: Linux console, PuTTY, VT220
    {"[8~", "\x1b[K"},                                       // End: rxvt, urxvt
    {"[F", "\x1b[K"},                                        // End: xterm
    {"OF", "\x1b[K"},                                        // End: xterm application mode
    {"[3~", "\x7f"},                                         // Delete: xterm, VT220, Linux console
    {"[2~", "\x16"},                                         // Ins: xterm, VT220
    {"[5~", "\x12"},                                         // PgUp: xterm, VT220
    {"[6~", "\x03"},                                         // PgDn: xterm, VT220
    {"[V", "\x12"},                                          // PgUp: SyncTERM
    {"[U", "\x03"},                                          // PgDn: SyncTERM
    {"[@", "\x16"},                                          // Ins: SyncTERM
    {"[E", ""},                                              // keypad 5: xterm
}};

bool IsParameter(char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool IsIntermediate(char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool IsFinal(char byte) { return byte >= 0x40 && byte <= 0x7E; }

enum class Shape { Incomplete, Complete, Broken, TooLong };

// Where `sequence` (ESC ...) stands in the grammar of CSI (ESC [) and SS3 (ESC O) keys.
Shape ShapeOf(std::string_view sequence) {
  if (sequence.size() == 1) return Shape::Incomplete;
  if (sequence[1] != '[' && sequence[1] != 'O') return Shape::Broken;
  if (sequence.size() == 2) return Shape::Incomplete;
  // ESC [ [ A-E are F1-F5 of the Linux console: one more byte.
  if (sequence[1] == '[' && sequence[2] == '[') {
    return sequence.size() == 3 ? Shape::Incomplete : Shape::Complete;
  }
  char last = sequence.back();
  if (IsFinal(last)) return Shape::Complete;
  if (IsParameter(last) || IsIntermediate(last)) {
    return sequence.size() < LongestSequence ? Shape::Incomplete : Shape::TooLong;
  }
  return Shape::Broken;
}

// A modifier parameter (ESC[1;5A Ctrl-Up, ESC[3;2~ Shift-Delete: xterm) gives the plain key.
std::string WithoutModifier(std::string_view body) {
  size_t separator = body.find(';');
  if (separator == std::string_view::npos) return std::string(body);
  std::string plain(body.substr(0, separator));
  char final = body.back();
  if (plain == "[1" && final != '~') plain = "[";
  return plain + final;
}

}  // namespace

std::optional<KeyDialect> KeyDialectFromName(std::string_view name) {
  if (name == "ansi-bbs") return KeyDialect::AnsiBbs;
  if (name == "xterm") return KeyDialect::Xterm;
  return std::nullopt;
}

KeyDialectRewriter::KeyDialectRewriter(KeyDialect keyDialect) : dialect(keyDialect) {}

std::string KeyDialectRewriter::rewrite(std::string_view bytes, uint64_t nowMilliseconds) {
  std::string out = release(nowMilliseconds);
  for (char byte : bytes) take(byte, out);
  if (!bytes.empty()) lastByteTime = nowMilliseconds;
  return out;
}

std::string KeyDialectRewriter::release(uint64_t nowMilliseconds) {
  if (nowMilliseconds - lastByteTime >= HoldMilliseconds) discarding = false;
  if (pending.empty() || nowMilliseconds - lastByteTime < HoldMilliseconds) return "";
  std::string out;
  out.swap(pending);
  return out;
}

void KeyDialectRewriter::take(char byte, std::string& out) {
  if (discarding) {
    discarding = IsParameter(byte) || IsIntermediate(byte);
    if (discarding || IsFinal(byte)) return;
  }
  if (pending.empty()) {
    if (byte == Escape) {
      pending = byte;
    } else if (byte == 0x7F && dialect == KeyDialect::Xterm) {
      out += '\x08';  // Backspace of xterm-class terminals
    } else {
      out += byte;
    }
    return;
  }
  pending += byte;
  switch (ShapeOf(pending)) {
    case Shape::Incomplete:
      return;
    case Shape::Complete:
      finishSequence(out);
      return;
    case Shape::TooLong:
      // No key is this long: the rest of it, up to its final byte, goes too.
      pending.clear();
      discarding = true;
      return;
    case Shape::Broken:
      // Not a key sequence: the bytes before this one go on unchanged, this one starts afresh.
      pending.pop_back();
      out += pending;
      pending.clear();
      take(byte, out);
      return;
  }
}

// A complete sequence becomes the door's form; one the door does not know is dropped
// (function keys, Shift-Tab...), because the door would type its last characters.
void KeyDialectRewriter::finishSequence(std::string& out) {
  std::string body = WithoutModifier(std::string_view(pending).substr(1));
  pending.clear();
  for (const SequenceRewrite& rewrite : Rewrites) {
    if (rewrite.sequence == body) {
      out += rewrite.door;
      return;
    }
  }
}
