// SPDX-License-Identifier: MIT
#include "editor/word_replacement.hpp"

#include <algorithm>
#include <cstring>

#include "base/dos_text_file.hpp"

namespace {

constexpr Column LongestWord{39};  // the word before the cursor is at most this long

bool IsUpperCase(char character) { return character >= 'A' && character <= 'Z'; }
char ToUpperCase(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}
char ToLowerCase(char character) {
  return IsUpperCase(character) ? static_cast<char>(character - 'A' + 'a') : character;
}

// The list comparison: equal words regardless of letter case (ASCII letters).
bool SameWord(const char* typed, size_t typedLength, const char* listed) {
  if (std::strlen(listed) != typedLength) return false;
  for (size_t i = 0; i < typedLength; ++i) {
    if (ToLowerCase(typed[i]) != ToLowerCase(listed[i])) return false;
  }
  return true;
}

constexpr size_t ListLineBuffer = WordReplacement::ListLineBuffer;

// Reads one list line with the 40-byte buffer into its slot, without its line break; "" at the end.
void ReadListLine(DosTextFile& file, char* line) {
  if (!file.readLine(line, ListLineBuffer)) line[0] = '\0';
  const size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
}

// The list lines up to those of the pair limit; -1 when there is no list file.
int32_t CountListLines(const char* path) {
  DosTextFile file(path, DosTextFile::Mode::Read);
  if (!file.isOpen()) return -1;
  char line[ListLineBuffer];
  int32_t count = 0;
  while (count < 2 * WordReplacement::ListPairLimit && file.readLine(line, sizeof line)) ++count;
  return count;
}

}  // namespace

WordReplacement::~WordReplacement() { release(); }

void WordReplacement::release() {
  words.release();
  replacements.release();
  count = 0;
}

bool WordReplacement::isDelimiter(char character) const {
  return character != '\0' && std::strchr(delimiters, character) != nullptr;
}

bool WordReplacement::finishesWord(char character) const { return enabled && isDelimiter(character); }

uint16_t WordReplacement::load(const char* path) {
  const int32_t lines = CountListLines(path);
  if (lines < 0) return 1;
  release();
  const auto pairs = static_cast<int16_t>(lines / 2);
  if (pairs == 0) return 0;
  DosTextFile file(path, DosTextFile::Mode::Read);
  if (!file.isOpen()) return 1;
  const size_t slots = static_cast<size_t>(pairs) * ListLineBuffer;
  if (!words.allocate(slots) || !replacements.allocate(slots)) {
    release();
    return 1;
  }
  count = pairs;
  for (int16_t i = 0; i < pairs; ++i) {
    ReadListLine(file, words.data() + size_t(i) * ListLineBuffer);
    ReadListLine(file, replacements.data() + size_t(i) * ListLineBuffer);
  }
  return 0;
}

// The index of the listed word that the typed word matches, or -1. An empty typed word
// never matches: an empty list word must not eat every second delimiter.
int16_t WordReplacement::findListedWord(const char* word, size_t length) const {
  if (length == 0) return -1;
  for (int16_t i = 0; i < count; ++i) {
    if (SameWord(word, length, this->word(i))) return i;
  }
  return -1;
}

void WordReplacement::replaceWordBefore(WindowText& text) const {
  const TextOffset cursor = text.cursor();
  TextOffset start = cursor;
  while (cursor - start < LongestWord && start > TextOffset{} && !isDelimiter(text.at(start - OneColumn)))
    --start;
  const char* word = text.buffer() + start.value();
  const size_t length = (cursor - start).value();
  const int16_t match = findListedWord(word, length);
  if (match < 0) return;
  const bool raiseFirstLetter = IsUpperCase(word[0]);
  const char* replacement = this->replacement(match);
  size_t removals = std::strlen(this->word(match));
  if (replacement[0] == '\0') ++removals;  // an empty replacement takes the character before
  for (size_t i = 0; i < removals; ++i) text.backspace();
  for (size_t i = 0; replacement[i] != '\0'; ++i)
    text.insert(i == 0 && raiseFirstLetter ? ToUpperCase(replacement[i]) : replacement[i]);
}
