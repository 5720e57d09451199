// SPDX-License-Identifier: MIT
// The storage of the exchange: message files written whole and renamed into place, and a
// waiting message read whole, compared and removed only when it is what was shown.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "editor/edit_window.hpp"
#include "message/exchange_lock.hpp"
#include "message/message_format.hpp"

// ---- writing ------------------------------------------------------------------------------

// Writes the complete bytes into a new file beside `path`, flushes it to disk and renames
// it over `path`, so a reader sees either the earlier message or this one, never a part.
// The file is never writable by others, whatever the umask. On any failure the new file is
// removed, the earlier message stays as it was, and the result is -1; 0 on success.
int16_t WriteMessageFile(const std::string& path, const std::string& bytes);

// WriteMessageFile to the file of one line. With a recipient, its recipient file is written
// beside it the same way; without one, an earlier message's recipient file is removed. Both
// are renamed into place under the exchange lock, the recipient file first, so that a reader
// holding the lock sees a message only with its own recipient. -1 when either failed; a
// recipient file that cannot be written keeps the message from being written.
int16_t WriteMessageToLine(const std::string& systemDirectory, int lineNumber, const std::string& bytes,
                           const std::optional<std::string>& recipient = std::nullopt);

// Writes the same bytes to the file of every line from 1 to highestLine, the sender's own
// included, as many at once as there are descriptors for; a message to all lines is for
// anyone, so the recipient files of earlier messages are removed. 0 when every file was
// written, -1 when any failed (the others are still written).
int16_t WriteMessageToAllLines(const std::string& systemDirectory, int16_t highestLine,
                               const std::string& bytes);

// ---- reading ------------------------------------------------------------------------------

// True when something of that name exists (a symlink or a FIFO too: the reader then shows
// its error and removes it).
bool MessageFileExists(const std::string& path);
bool MessageWaits(const std::string& systemDirectory, int lineNumber);

// Tidies up what a sender or reader of this machine left for the line when it died: its new
// files go, and a message it had moved aside to remove is put back unless a newer one waits.
// Every send and every read of the line does it first.
void TidyLine(const std::string& systemDirectory, int lineNumber);

// Reads a small file whole, at most `maxBytes`, until two reads agree; false when nothing
// regular is there or it never read whole.
bool ReadFileWhole(const std::string& path, size_t maxBytes, std::string& bytes);

// How a whole read takes the bytes of an open file: ReadAtMost unless a test puts in a
// stand-in (for example one under which a writer changes the file in place midway, as over a
// mount that does not rename atomically); nullptr restores ReadAtMost.
using WholeReadOperation = bool (*)(int descriptor, size_t maxBytes, std::string& content);
void SetWholeReadOperation(WholeReadOperation operation);

// One message file as a reader found it: its bytes, read whole, or that it was there but
// unreadable, so that only what was found is removed after it was shown. On a network mount
// the inode may stay with the name while another machine replaces the file: the bytes shown
// are what identifies a message, the inode only as well.
class WaitingMessage {
 public:
  // Largest file taken: every character of the fullest window and of both header lines as
  // CR LF, the most its bytes on disk can be.
  static constexpr size_t MaximumBytes =
      2 * (2 * MessageParts::HeaderLineLength + EditWindow::MaximumBufferSize);

  enum class Found {
    Nothing,     // no file of that name
    Unreadable,  // something is there but is no regular file that can be read
    Message,     // read: the texts below are its parts
  };

  WaitingMessage() = default;
  ~WaitingMessage();
  WaitingMessage(const WaitingMessage&) = delete;
  WaitingMessage& operator=(const WaitingMessage&) = delete;

  Found open(const std::string& filePath);
  Found found() const { return state; }

  const std::string& sender() const { return parts.sender; }
  const std::string& subject() const { return parts.subject; }
  const std::string& body() const { return parts.body; }
  const std::string& rawBytes() const { return bytes; }

  // True while the path still names what was found.
  bool isCurrent() const;

  // How removing the shown message went.
  enum class Removal {
    Removed,       // the shown message is gone
    NothingThere,  // no file was there any more
    NewerKept,     // a newer message had arrived; it waits for the next reader
    Failed,        // the file could not be removed (no permission); it stays
  };
  // Deletes the file only if it is still what was found; a newer message that arrived
  // meanwhile stays, and nothing that arrives while this runs is replaced.
  Removal removeIfShown();

 private:
  bool isWhatWasFound(const std::string& name) const;

  Found state = Found::Nothing;
  struct stat entry = {};  // of what was found
  std::string path;
  std::string bytes;
  MessageParts parts;
};
