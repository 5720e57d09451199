// SPDX-License-Identifier: MIT
#include "host/line/terminal_identity.hpp"

namespace {

// Names by the start of the name, without regard to case: "xterm" is also xterm-256color.
struct TerminalName {
  // Written in lower case, because StartsWithoutCase folds only the terminal's name, not this
  // text.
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

// "CTerm" in decimal, as CTerm and SyncTERM begin their answer.
constexpr std::string_view CtermAnswer = "=67;84;101;114;109";

bool IsAnswerParameter(char byte) { return (byte >= '0' && byte <= '9') || byte == ';'; }

}  // namespace

std::optional<KeyDialect> KeyDialectOfTerminal(std::string_view terminalName) {
  for (const TerminalName& known : TerminalNames)
    if (StartsWithoutCase(terminalName, known.start)) return known.dialect;
  return std::nullopt;
}

std::optional<KeyDialect> KeyDialectOfAttributes(std::string_view answer) {
  // substr cuts at the end of a short answer, so an empty or brief one just compares unequal.
  if (answer.substr(0, CtermAnswer.size()) == CtermAnswer) return KeyDialect::AnsiBbs;
  if (answer.substr(0, 1) == "?") return KeyDialect::Xterm;
  return std::nullopt;
}

void TerminalIdentification::start(HostTime now) {
  // Only the first call sets the time, so later bytes cannot push the deadline back.
  if (!askedAt) askedAt = now;
}

std::optional<HostTime> TerminalIdentification::deadline() const {
  if (settled || !askedAt) return std::nullopt;
  return *askedAt + AnswerWait;
}

// While waiting, held stays below LongestWait, so room is at least 1. With 4000 bytes held and 200
// arriving, room is 96: held fills to 4096, the wait ends, release hands those on, and the other
// 104 follow in order without being searched.
std::string TerminalIdentification::feed(std::string_view bytes, HostTime now) {
  if (settled) return std::string(bytes);
  start(now);
  const size_t room = LongestWait - held.size();
  held += bytes.substr(0, room);
  if (takeAnswer() || bytes.size() >= room) settled = true;
  std::string out = release(now);
  if (bytes.size() > room) out += bytes.substr(room);
  return out;
}

std::string TerminalIdentification::release(HostTime now) {
  if (!settled) {
    start(now);
    // deadline() has a value here: start has set askedAt and settled is still false.
    if (now < *deadline()) return "";
    settled = true;
  }
  std::string out;
  out.swap(held);
  return out;
}

// Takes the first whole answer out of what waits: ESC [, "?" or "=", digits and semicolons,
// and the final "c".
bool TerminalIdentification::takeAnswer() {
  // Other escape sequences are stepped over and stay in held. In ESC [ A ESC [ ? 1 ; 2 c the match
  // is at 3 and end at 9, so "?1;2" is judged, seven bytes are erased and ESC [ A remains for the
  // caller.
  for (size_t at = held.find("\x1b["); at != std::string::npos; at = held.find("\x1b[", at + 1)) {
    if (at + 2 >= held.size() || (held[at + 2] != '?' && held[at + 2] != '=')) continue;
    size_t end = at + 3;
    while (end < held.size() && IsAnswerParameter(held[end])) ++end;
    // An answer that stops at the end of held is left there; the next feed appends to it and
    // searches again from the front.
    if (end == held.size() || held[end] != 'c') continue;
    byAttributes = KeyDialectOfAttributes(std::string_view(held).substr(at + 2, end - at - 2));
    held.erase(at, end + 1 - at);
    return true;
  }
  return false;
}

// Where an answer not yet whole starts at the end of what waits (ESC, ESC [, then "?" or "="
// and digits and semicolons), or the end.
size_t TerminalIdentification::unfinishedAnswer() const {
  // The last ESC is enough, since an unfinished answer must run to the end of held. A lone ESC
  // counts as one; a completed sequence does not, as its final letter fails the test.
  const size_t at = held.rfind('\x1b');
  if (at == std::string::npos) return held.size();
  for (size_t index = at + 1; index < held.size(); ++index) {
    const char byte = held[index];
    const bool fits = index == at + 1   ? byte == '['
                      : index == at + 2 ? byte == '?' || byte == '='
                                        : IsAnswerParameter(byte);
    if (!fits) return held.size();
  }
  return at;
}

// With abc ESC [ ? 6 held, the first three bytes go and the rest stays, so the answer's tail is
// not later taken for typing. The deadline is unchanged.
void TerminalIdentification::discardTyped() { held.erase(0, unfinishedAnswer()); }

void TerminalIdentification::nameTold(std::string_view name) {
  // The first recognized name is kept; an unknown one leaves room for a later name.
  if (!byName) byName = KeyDialectOfTerminal(name);
}

std::optional<KeyDialect> TerminalIdentification::dialect() const {
  return byAttributes ? byAttributes : byName;
}
