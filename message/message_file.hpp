// The message file of a line, "<system directory>VELDRIN/VELDRIN.<line>": the sender line
// "<name> on Line <nn>", the subject line, then the body, CR LF on disk, no line break after
// the body. At most one message waits per line; a newer one replaces it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "editor/edit_window.hpp"

// ---- paths and bytes ----------------------------------------------------------------------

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
// Whether two names are the same caller's: letters compared without their case.
bool SameCaller(const std::string& left, const std::string& right);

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

// DOS text mode reading: CR LF pairs become one newline.
std::string TextModeFromDisk(const std::string& bytes);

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

// Which line's message the caller on `ownLine` named `callerName` reads, 0 for none. By line:
// the own line's, when there is one. By name: the own line's unless its recipient file names
// someone else, otherwise the first other line (1 to highestLine) whose recipient file names
// this caller. A recipient file that cannot be read counts as none. Callers hold the exchange
// lock around this and the reading, so a message and its recipient file are taken together.
struct MessageReader {
  std::string systemDirectory;
  int ownLine = 0;
  int highestLine = 0;
  std::string callerName;
  bool byName = false;
};
int FindMessageFor(const MessageReader& reader);

// After a shown message was removed: its recipient file goes too, unless a newer message has
// taken the place meanwhile (that one keeps its own).
void RemoveRecipientOfRemoved(const std::string& systemDirectory, int lineNumber);

// The directory of a message path, ending with '/': where its exchange lock is.
std::string MessageDirectoryOf(const std::string& path);

// The two ways of putting a file under a name without replacing what may be there: a rename
// that refuses to replace, and a hard link. Both as the system has them unless a test puts in
// stand-ins (for example ones that refuse, as some network filesystems do); nullptr restores
// the system's.
struct NoReplaceOperations {
  int (*renameNoReplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
};
void SetNoReplaceOperations(const NoReplaceOperations* operations);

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
