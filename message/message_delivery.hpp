// SPDX-License-Identifier: MIT
// Delivery: which waiting messages are the reader's: by line, the own line's message file; by
// name, that file unless an earlier version's recipient file beside it names someone else, an
// earlier version's message whose recipient file names the caller, and the caller's mailbox.
#pragma once

#include <string>

#include "message/message_store.hpp"

// Whether two names are the same caller's: whole, letters compared without their case (CP437).
bool SameCaller(const std::string& left, const std::string& right);

// Which line's message the caller on `ownLine` named `callerName` reads, 0 for none. By line:
// the own line's, when there is one. By name: the own line's unless its recipient file names
// someone else, otherwise the first other line (1 to highestLine) whose recipient file names
// this caller. A recipient file that cannot be read counts as none. Callers hold the exchange
// lock around this and the reading, so a message and its recipient file are taken together.
struct MessageReader {
  std::string systemDirectory;
  int ownLine = 0;
  int highestLine = 0;
  std::string callerName;  // whole (HostUserRecord::wholeName); empty names nobody
  bool byName = false;
};
int FindMessageFor(const MessageReader& reader);

// How many messages wait for the caller: what /L would show, without taking any of them (of
// the earlier version's pairs, one).
int CountMessagesFor(const MessageReader& reader);

// After a shown message was removed: its recipient file goes too, unless a newer message has
// taken the place meanwhile (that one keeps its own).
void RemoveRecipientOfRemoved(const std::string& systemDirectory, int lineNumber);
