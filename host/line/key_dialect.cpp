#include "host/line/key_dialect.hpp"

#include "term/key_sequences.hpp"

namespace {

KeyDecoder::DeleteByte DeleteByteOf(KeyDialect dialect) {
  switch (dialect) {
    case KeyDialect::AnsiBbs:
      return KeyDecoder::DeleteByte::Delete;
    case KeyDialect::Xterm:
      return KeyDecoder::DeleteByte::Backspace;
    case KeyDialect::Auto:
      break;
  }
  return KeyDecoder::DeleteByte::Auto;
}

// Names by the start of the name, without regard to case: "xterm" is also xterm-256color.
struct TerminalName {
  std::string_view start;
  KeyDialect dialect;
};
constexpr TerminalName TerminalNames[] = {
    {"syncterm", KeyDialect::AnsiBbs}, {"ansi", KeyDialect::AnsiBbs}, {"netrunner", KeyDialect::AnsiBbs},
    {"xterm", KeyDialect::Xterm},      {"linux", KeyDialect::Xterm},  {"vt1", KeyDialect::Xterm},
    {"vt2", KeyDialect::Xterm},        {"screen", KeyDialect::Xterm}, {"tmux", KeyDialect::Xterm},
    {"rxvt", KeyDialect::Xterm},       {"putty", KeyDialect::Xterm},  {"konsole", KeyDialect::Xterm},
};

bool StartsWithoutCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (size_t index = 0; index < start.size(); ++index) {
    char character = text[index];
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    if (character != start[index]) return false;
  }
  return true;
}

}  // namespace

std::optional<KeyDialect> KeyDialectOfTerminal(std::string_view terminalName) {
  for (const TerminalName& known : TerminalNames)
    if (StartsWithoutCase(terminalName, known.start)) return known.dialect;
  return std::nullopt;
}

std::optional<KeyDialect> KeyDialectFromName(std::string_view name) {
  if (name == "ansi-bbs") return KeyDialect::AnsiBbs;
  if (name == "xterm") return KeyDialect::Xterm;
  if (name == "auto") return KeyDialect::Auto;
  return std::nullopt;
}

KeyDialectRewriter::KeyDialectRewriter(KeyDialect dialect)
    : decoder(KeyDecoder::Caller(DeleteByteOf(dialect))) {}

void KeyDialectRewriter::setDialect(KeyDialect dialect) { decoder.setDeleteByte(DeleteByteOf(dialect)); }

std::string KeyDialectRewriter::rewrite(std::string_view bytes, uint64_t nowMilliseconds) {
  std::string out = release(nowMilliseconds);
  for (const char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), nowMilliseconds);
  takeKeys(out);
  return out;
}

std::string KeyDialectRewriter::release(uint64_t nowMilliseconds) {
  decoder.advance(nowMilliseconds);
  std::string out;
  takeKeys(out);
  return out;
}

// Keys the door has no form for (function keys) are dropped: the door would type the last
// characters of their sequences.
void KeyDialectRewriter::takeKeys(std::string& out) {
  while (decoder.keyReady()) {
    const uint16_t key = decoder.takeKey();
    if (key <= 0xFF) {
      out += static_cast<char>(key);
    } else {
      out += DoorBytesFor(key);
    }
  }
}
