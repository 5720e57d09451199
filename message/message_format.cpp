// SPDX-License-Identifier: MIT
#include "message/message_format.hpp"
#include "base/bbs_files.hpp"
#include "base/dos_text_file.hpp"

#include <cstdio>

namespace {

// Builds the paths and bytes of the exchange and takes the bytes apart again. The recipient path
// is the message path with an ending added, so a directory that yields no message path yields no
// recipient path either. SplitMessage takes the two header lines through one shared position, in
// file order, and whatever lies after it is the body.
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Reads one line as a text-mode line reader with an 80-byte buffer does: up to 79
// characters, stopping after a newline.
std::string TakeLine(const std::string& text, size_t& position) {
  size_t end = position;
  while (end < text.size() && end - position < MessageParts::HeaderLineLength) {
    // The newline is counted before the loop stops, so it stays in the line and uses one of the 79
    // places. Of a 100-character line, 79 are returned and the other 21 begin the next call's
    // line.
    if (text[end++] == '\n') break;
  }
  std::string line = text.substr(position, end - position);
  position = end;
  return line;
}

}  // namespace

// ---- paths and bytes ----------------------------------------------------------------------

std::optional<std::string> MessageFilePath(const std::string& systemDirectory, int lineNumber) {
  std::optional<std::string> path = PathInDirectory(systemDirectory, MessageFolderName);
  if (path) *path += "VELDRIN." + std::to_string(lineNumber);
  return path;
}

std::optional<std::string> RecipientFilePath(const std::string& systemDirectory, int lineNumber) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  if (path) *path += ".TO";
  return path;
}

std::string RecipientFileBytes(const std::string& name) { return name + "\r\n"; }

std::string RecipientName(const std::string& bytes) {
  std::string name = bytes.substr(0, bytes.find_first_of("\r\n"));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return name;
}

std::string MessageDirectoryOf(const std::string& path) { return DirectoryOf(path); }

const char* ToAllSuffix(int16_t language) {
  static const char* const suffixes[] = {"", " (MESSAGE TO ALL)", " (NACHRICHT AN ALLE)"};
  // The value is checked before it indexes the table, so a negative or larger Language never reads
  // outside it.
  return language == 1 || language == 2 ? suffixes[language] : suffixes[0];
}

std::string MessageFileBytes(const std::string& senderName, int16_t senderLine, const std::string& subject,
                             const char* body) {
  char number[16];
  // Pads to two digits without cutting longer numbers: 7 gives "07", 123 gives "123".
  std::snprintf(number, sizeof number, "%02i", senderLine);
  return senderName + " on Line " + number + "\r\n" + subject + "\r\n" + DosBytesFromText(body);
}

MessageParts SplitMessage(const std::string& bytes) {
  // Converted before splitting, so a CR LF pair counts as one character towards the header limit.
  std::string text = TextFromDosBytes(bytes);
  MessageParts parts;
  size_t position = 0;
  parts.sender = TakeLine(text, position);
  parts.subject = TakeLine(text, position);
  // The position never passes the end of the text, so a file with headers alone gives an empty
  // body.
  parts.body = text.substr(position);
  return parts;
}
