// SPDX-License-Identifier: MIT
// A caller's mailbox: every message sent to that caller by name waits there until it is read.
// It is the directory VELDRIN/MAILBOX.<hex>/ below the system directory, <hex> the bytes of the
// case-folded name in hexadecimal, so that no name can reach into a path. Delivered as Maildir
// delivers: written whole under a private name in tmp/, flushed, renamed into new/ under a name
// no other delivery takes (its time first, so that names sort oldest first). A reader claims a
// message by renaming it into cur/ under a name that tells the claiming process; of two readers
// only one gets it. No lock and no second file: a message in new/ is whole and its recipient's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/file_descriptor.hpp"

// At most this much waits in one mailbox; a send beyond it is refused whole.
constexpr size_t MailboxMessageLimit = 100;
constexpr size_t MailboxByteLimit = size_t{1024} * 1024;
// A file left in tmp/ by a delivery that died is removed by the next delivery after this long
// (at once where the delivery was a process of the same machine).
constexpr time_t MailboxLeftoverSeconds = time_t{24} * 60 * 60;

// The folder of `callerName`'s mailbox below VELDRIN/ ("MAILBOX.<hex>/"), or nothing when the
// name cannot tell a caller: empty, holding a control byte, or filling the 35 characters of an
// ONLINE.PRO name (it may have been cut there, and two callers would share it).
std::optional<std::string> MailboxFolderName(const std::string& callerName);

enum class Delivery {
  Delivered,
  Full,    // the mailbox holds the most messages or bytes it may
  Failed,  // nothing was delivered (no VELDRIN/ directory, no room on disk, ...)
};

// Delivers a message file's bytes to the mailbox of `recipient` (MailboxFolderName must give
// one), making the mailbox when it is new. Files older than MailboxLeftoverSeconds in its tmp/
// are removed first. The message file is created 0660 (less the umask).
Delivery DeliverToMailbox(const std::string& systemDirectory, const std::string& recipient,
                          const std::string& bytes);

// How many messages wait in the mailbox, claims of readers that died included.
size_t CountMailbox(const std::string& systemDirectory, const std::string& callerName);

// The messages delivered to `callerName`'s mailbox at `since` or later that wait unread, each
// its first `headBytes` bytes, oldest first. A delivery's name begins with its time by the
// delivering machine's clock, so `since` is a moment of this machine's CLOCK_REALTIME.
std::vector<std::string> MailboxMessagesSince(const std::string& systemDirectory,
                                              const std::string& callerName, const timespec& since,
                                              size_t headBytes);

// The oldest message of a mailbox, claimed for one reader. Claims left in cur/ by a reader
// that died (a process of this machine that is gone, or a claim from another machine older
// than MailboxLeftoverSeconds) are put back into new/ first. Unless remove() is called, the
// destructor puts the message back, under its own name, so that it keeps its place.
//
// A shown message that the server would not remove (a share out of reach for longer than the
// calls' retries) stays claimed, and is removed at the next claim, or by the destructor, which
// tries again for up to SharingViolationBound. Only what still cannot be removed then stays in
// cur/: once its reader has ended it is put back and shown again, rather than lost.
class ClaimedMessage {
 public:
  ClaimedMessage() = default;
  ~ClaimedMessage();
  ClaimedMessage(const ClaimedMessage&) = delete;
  ClaimedMessage& operator=(const ClaimedMessage&) = delete;

  // Claims the oldest message waiting for `callerName`; false when none is left, or when the
  // server failed the read of the oldest (it waits, unclaimed, for a later reader). Something
  // else than a regular file leaves `readable` false: the reader shows the error text, and
  // removal takes it away.
  bool claimOldest(const std::string& systemDirectory, const std::string& callerName);
  const std::string& bytes() const { return content; }
  bool readable() const { return isReadable; }

  // Deletes the claimed message: it was shown.
  void remove();
  // Puts the claimed message back into new/: it was not read.
  void putBack();

 private:
  // A shown message whose removal failed: its claim's name and the folder it is in.
  struct Unremoved {
    FileDescriptor folder;
    std::string name;
  };
  // Tries the failed removals again; with `giveUp`, again and again until that moment.
  void removeUnremoved(std::optional<std::chrono::steady_clock::time_point> giveUp);

  std::vector<Unremoved> unremoved;
  FileDescriptor newFolder;
  FileDescriptor claimFolder;
  std::string name;       // in new/
  std::string claimName;  // in cur/
  std::string content;
  bool isReadable = false;
  bool claimed = false;
};

// For tests that end a process between two of the mailbox's system calls: called before each
// of them; nullptr for none.
void SetMailboxStepHook(void (*hook)());
