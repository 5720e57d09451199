// SPDX-License-Identifier: MIT
#include "host/bbs/ini_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/file_bytes.hpp"

namespace {

// Looks up one key in line-based settings text and hands back its value. FindIniValue walks the
// text line by line and leaves the judging of each line to MatchLine. ReadIniValue loads the file
// anew on each call, while IniFiles::readValue takes the text its map kept from the first use, so
// edits made during a run go unseen there. Both check their arguments before they pass the text to
// CopyValue.
constexpr std::string_view Blanks = " \t\r";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(Blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(Blanks);
  return text.substr(first, last - first + 1);
}

char LowerAscii(char character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

// The size check must come first: std::equal takes its length from `left` alone and would read
// past a shorter `right`. Only A to Z are folded, so bytes above 127 have to match exactly.
bool SameKey(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

// The value if `line` is "key = value" for the wanted key.
bool MatchLine(std::string_view line, std::string_view key, std::string_view& value) {
  line = Trimmed(line);
  if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[') return false;
  // The first '=' splits the line, so "Path = a=b" has the key "Path" and the value "a=b".
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  if (!SameKey(Trimmed(line.substr(0, equals)), key)) return false;
  value = Trimmed(line.substr(equals + 1));
  return true;
}

}  // namespace

std::string FindIniValue(std::string_view text, std::string_view key) {
  key = Trimmed(key);
  // Without this, a line such as "= x" would match an empty key.
  if (key.empty()) return {};
  // An editor on another system may have put a byte order mark before the first key.
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    std::string_view value;
    // A key with an empty value also ends the search, so "Key =" hides a later "Key = x".
    if (MatchLine(line, key, value)) return std::string(value);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

int FirstLineThatIsNoSetting(std::string_view text) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark) text.remove_prefix(ByteOrderMark.size());
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    const bool setting =
        line.find('=') != std::string_view::npos && !Trimmed(line.substr(0, line.find('='))).empty();
    const bool other = line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[';
    if (!setting && !other) return number;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

namespace {

std::string ReadIniText(const char* file) {
  std::string text;
  ReadRegularFile(file, IniFileLimit, text);
  return text;
}

// `maximum` must not be negative, since the cast would turn it into a huge length. With 3,
// "abcdef" leaves "abc" and the NUL in buffer[3].
void CopyValue(std::string_view text, const char* key, char* buffer, int16_t maximum) {
  const std::string value = FindIniValue(text, key);
  const size_t length = std::min(value.size(), static_cast<size_t>(maximum));
  std::memcpy(buffer, value.data(), length);
  buffer[length] = '\0';
}

}  // namespace

void ReadIniValue(const char* file, const char* key, char* buffer, int16_t maximum) {
  if (buffer == nullptr || maximum < 0) return;
  // Terminated before the remaining checks, so a null file or key still leaves "".
  buffer[0] = '\0';
  if (file == nullptr || key == nullptr) return;
  CopyValue(ReadIniText(file), key, buffer, maximum);
}

void IniFiles::readValue(const char* file, const char* key, char* buffer, int16_t maximum) {
  if (buffer == nullptr || maximum < 0) return;
  buffer[0] = '\0';
  if (file == nullptr || key == nullptr) return;
  CopyValue(text(file), key, buffer, maximum);
}

// The reference outlives later insertions, because std::map does not move its elements.
const std::string& IniFiles::text(const std::string& file) {
  auto found = texts.find(file);
  if (found == texts.end()) found = texts.emplace(file, ReadIniText(file.c_str())).first;
  return found->second;
}
