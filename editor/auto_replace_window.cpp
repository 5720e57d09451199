#include "editor/auto_replace_window.hpp"

#include <cstring>

#include "editor/dos_text_file.hpp"
#include "editor/window_memory.hpp"

namespace {

const char WordDelimiters[] = " .,!?\n";
constexpr size_t ListLineBuffer = 40;  // a list line is read in pieces of at most 39 characters
constexpr int32_t LongestWord = 39;    // the word before the cursor is at most this long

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

char* CopyOfLine(const char* line) {
  const size_t length = std::strlen(line);
  char* copy = static_cast<char*>(WindowAllocate(length + 1));
  if (copy != nullptr) std::memcpy(copy, line, length + 1);
  return copy;
}

// Reads one list line with the 40-byte buffer, without its line break; "" at the end.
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
  while (count < 2 * AutoReplaceWindow::ListPairLimit && file.readLine(line, sizeof line)) ++count;
  return count;
}

}  // namespace

AutoReplaceWindow::AutoReplaceWindow(int16_t newLeft, int16_t newTop, int16_t newRight, int16_t newBottom,
                                     const char* initialText)
    : EditWindow(newLeft, newTop, newRight, newBottom, initialText), delimiters(WordDelimiters) {}

AutoReplaceWindow::~AutoReplaceWindow() { releaseList(); }

void AutoReplaceWindow::releaseList() {
  for (int16_t i = 0; i < replaceCount; ++i) {
    if (replaceWords != nullptr) WindowRelease(replaceWords[i]);
    if (replacements != nullptr) WindowRelease(replacements[i]);
  }
  WindowRelease(replaceWords);
  WindowRelease(replacements);
  replaceWords = nullptr;
  replacements = nullptr;
  replaceCount = 0;
}

bool AutoReplaceWindow::isDelimiter(char character) const {
  return character != '\0' && std::strchr(delimiters, character) != nullptr;
}

// An allocation failure leaves the window with no list (and still reading keys).
uint16_t AutoReplaceWindow::loadReplacements(const char* path) {
  const int32_t lines = CountListLines(path);
  if (lines < 0) return 1;
  releaseList();
  const int16_t pairs = static_cast<int16_t>(lines / 2);
  if (pairs == 0) return 0;
  DosTextFile file(path, DosTextFile::Mode::Read);
  if (!file.isOpen()) return 1;
  const size_t arrayBytes = sizeof(char*) * static_cast<size_t>(pairs);
  replaceWords = static_cast<char**>(WindowAllocate(arrayBytes));
  replacements = static_cast<char**>(WindowAllocate(arrayBytes));
  if (replaceWords == nullptr || replacements == nullptr) {
    releaseList();
    return 1;
  }
  std::memset(replaceWords, 0, arrayBytes);
  std::memset(replacements, 0, arrayBytes);
  replaceCount = pairs;
  char line[ListLineBuffer];
  for (int16_t i = 0; i < pairs; ++i) {
    ReadListLine(file, line);
    replaceWords[i] = CopyOfLine(line);
    ReadListLine(file, line);
    replacements[i] = CopyOfLine(line);
    if (replaceWords[i] == nullptr || replacements[i] == nullptr) {
      releaseList();
      return 1;
    }
  }
  return 0;
}

// The index of the listed word that the typed word matches, or -1. An empty typed word
// never matches: an empty list word must not eat every second delimiter.
int16_t AutoReplaceWindow::findListedWord(const char* word, size_t length) const {
  if (length == 0) return -1;
  for (int16_t i = 0; i < replaceCount; ++i) {
    if (SameWord(word, length, replaceWords[i])) return i;
  }
  return -1;
}

void AutoReplaceWindow::replaceWordBeforeCursor() {
  int32_t start = static_cast<int32_t>(cursor) - 1;
  while (cursor - start < LongestWord + 1 && start >= 0 && !isDelimiter(text[start])) --start;
  const char* word = text + start + 1;
  const size_t length = static_cast<size_t>(cursor - start - 1);
  const int16_t match = findListedWord(word, length);
  if (match < 0) return;
  const bool raiseFirstLetter = IsUpperCase(word[0]);
  const char* replacement = replacements[match];
  size_t removals = std::strlen(replaceWords[match]);
  if (replacement[0] == '\0') ++removals;  // an empty replacement takes the character before
  for (size_t i = 0; i < removals; ++i) EditWindow::backspace();
  for (size_t i = 0; replacement[i] != '\0'; ++i) {
    const char character = i == 0 && raiseFirstLetter ? ToUpperCase(replacement[i]) : replacement[i];
    EditWindow::insertChar(static_cast<uint8_t>(character));
  }
}

void AutoReplaceWindow::insertChar(uint8_t character) {
  if (replaceEnabled != 0 && failed == 0 && isDelimiter(static_cast<char>(character))) {
    replaceWordBeforeCursor();
  }
  EditWindow::insertChar(character);
}
