// SPDX-License-Identifier: MIT
// The format of the exchange: where a line's message file is and what its bytes are.
// The message file of a line, "<system directory>VELDRIN/VELDRIN.<line>": the sender line
// "<name> on Line <nn>", the subject line, then the body, CR LF on disk, no line break after
// the body. At most one message waits per line; a newer one replaces it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The path of a line's message file, never cut short; nothing when it cannot be formed
// (a directory text holding a NUL byte).
std::optional<std::string> MessageFilePath(const std::string& systemDirectory, int lineNumber);

// The recipient file beside a line's message, "<message file>.TO": the name of the caller the
// message is for, as the list showed it, then CR LF. Only a door set to deliver by name writes
// one; a message without it is for whoever is on the line, as the message file alone says.
std::optional<std::string> RecipientFilePath(const std::string& systemDirectory, int lineNumber);
std::string RecipientFileBytes(const std::string& name);
// The name a recipient file's bytes hold: the first line, blanks at its end removed.
std::string RecipientName(const std::string& bytes);
// The subject suffix of a message to all lines for a Language value: " (MESSAGE TO ALL)"
// for 1, " (NACHRICHT AN ALLE)" for 2, "" for any other value.
const char* ToAllSuffix(int16_t language);

// The complete bytes of a message file. The body is the editor's text, newline as line
// break; each newline becomes CR LF.
std::string MessageFileBytes(const std::string& senderName, int16_t senderLine, const std::string& subject,
                             const char* body);

// A message file's bytes as a reader takes them apart, in text mode (CR LF as '\n'): two
// header lines of at most 79 characters each, their line break kept (empty when the file has
// no such line), and the rest as the body.
struct MessageParts {
  static constexpr size_t HeaderLineLength = 79;
  std::string sender;
  std::string subject;
  std::string body;
};
MessageParts SplitMessage(const std::string& bytes);

// The directory of a message path, ending with '/': where its exchange lock is.
std::string MessageDirectoryOf(const std::string& path);
