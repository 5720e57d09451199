// SPDX-License-Identifier: MIT
#include "message/message_delivery.hpp"

#include <unistd.h>

#include "base/cp437_case.hpp"

#include "message/exchange_calls.hpp"
#include "message/exchange_lock.hpp"
#include "message/mailbox.hpp"

bool SameCaller(const std::string& left, const std::string& right) {
  return !left.empty() && SameCp437TextIgnoringCase(left, right);
}

namespace {

// A recipient file holds one name; anything longer is cut here.
constexpr size_t RecipientFileLimit = 256;

// The name in a line's recipient file; false when there is none or it cannot be read.
bool ReadRecipient(const std::string& systemDirectory, int lineNumber, std::string& name) {
  std::optional<std::string> path = RecipientFilePath(systemDirectory, lineNumber);
  if (!path || !MessageFileExists(*path)) return false;
  std::string bytes;
  if (!ReadFileWhole(*path, RecipientFileLimit, bytes)) return false;
  name = RecipientName(bytes);
  return !name.empty();
}

}  // namespace

int FindMessageFor(const MessageReader& reader) {
  TidyLine(reader.systemDirectory, reader.ownLine);
  std::optional<std::string> ownPath = MessageFilePath(reader.systemDirectory, reader.ownLine);
  if (ownPath) RevalidateDirectory(MessageDirectoryOf(*ownPath));
  const bool ownWaits = MessageWaits(reader.systemDirectory, reader.ownLine);
  if (!reader.byName) return ownWaits ? reader.ownLine : 0;
  std::string name;
  if (ownWaits &&
      (!ReadRecipient(reader.systemDirectory, reader.ownLine, name) || SameCaller(name, reader.callerName)))
    return reader.ownLine;
  for (int line = 1; line <= reader.highestLine; ++line) {
    if (line == reader.ownLine || !MessageWaits(reader.systemDirectory, line)) continue;
    if (ReadRecipient(reader.systemDirectory, line, name) && SameCaller(name, reader.callerName)) return line;
  }
  return 0;
}

int CountMessagesFor(const MessageReader& reader) {
  const int line = FindMessageFor(reader) != 0 ? 1 : 0;
  if (!reader.byName) return line;
  return line + static_cast<int>(CountMailbox(reader.systemDirectory, reader.callerName));
}

void RemoveRecipientOfRemoved(const std::string& systemDirectory, int lineNumber) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  std::optional<std::string> recipientPath = RecipientFilePath(systemDirectory, lineNumber);
  if (!path || !recipientPath || !MessageFileExists(*recipientPath)) return;
  // Senders place a message and its recipient file under the lock: while it is held, no
  // message in the place means the recipient file is the shown one's.
  ExchangeLock lock(MessageDirectoryOf(*path));
  if (!MessageFileExists(*path)) RemoveFile(*recipientPath);
}
