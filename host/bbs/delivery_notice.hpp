// SPDX-License-Identifier: MIT
// Telling a caller now: a message that a run placed for someone the list shows online is
// announced to them at once through the BBS's own way of reaching a caller (Synchronet's
// telegram, WWIV's instance message), with a short notice that names the sender and the
// entry that reads it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The message files of lines 1 to highestLine as they are at one moment: which file is on
// each line, so that the ones a run placed are told apart afterwards (every message is a
// new file renamed into place), and the moment itself, since when a message delivered to a
// mailbox is the run's.
struct MessageFiles {
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  std::string systemDirectory;
  std::vector<Identity> lines;  // line n at n - 1; a missing file is all zeros
  timespec lookedAt{};          // CLOCK_REALTIME
};
MessageFiles LookAtMessageFiles(const std::string& systemDirectory, int highestLine);

// A message sent by `sender` from `senderLine` that was not there in `before`: on `line`,
// `recipient` the name its recipient file holds ("" for a message by line); or, with `line`
// 0, waiting in the mailbox of the caller `recipient`, one of the names the list shows
// (`listed`, line n at n - 1, "" for a free line). Nobody else can have a message by name in
// a mailbox: the door delivers there only to a caller the list shows.
struct PlacedMessage {
  int line = 0;
  std::string recipient;
  bool operator==(const PlacedMessage&) const = default;
};
std::vector<PlacedMessage> MessagesPlacedSince(const MessageFiles& before, const std::string& sender,
                                               int16_t senderLine, const std::vector<std::string>& listed);

// The lines whose callers the placed messages are for, each once, among the names the list
// shows (`listed`): the caller the recipient file or the mailbox names (without regard to
// letter case), else the caller on the message's line; never the sender's own line, whose
// caller wrote them.
std::vector<int> LinesToTell(const std::vector<PlacedMessage>& placed, const std::vector<std::string>& listed,
                             int senderLine);

// The notice in the door's Language (German for 2, else English). The names are shown as the
// door keeps them (CP437), without control characters and with no '|' that a BBS could read
// as the start of a colour code.
std::string DeliveryNoticeText(int language, const std::string& sender, const std::string& readerEntry);

// The reader entry's name a notice gives unless VELDRIN.INI's ReaderEntry names another.
constexpr const char* DefaultReaderEntry = "Veldrin Inbox";
