// The message file of a line, "<system directory>VELDRIN/VELDRIN.<line>": the sender line
// "<name> on Line <nn>", the subject line, then the body, CR LF on disk, no line break after
// the body. At most one message waits per line; a newer one replaces it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// ---- paths and bytes ----------------------------------------------------------------------

// The path of a line's message file, never cut short; nothing when it cannot be formed
// (a directory text holding a NUL byte).
std::optional<std::string> MessageFilePath(const std::string& systemDirectory, int lineNumber);

// The subject suffix of a message to all lines for a Language value: " (MESSAGE TO ALL)"
// for 1, " (NACHRICHT AN ALLE)" for 2, "" for any other value.
const char* ToAllSuffix(int16_t language);

// The complete bytes of a message file. The body is the editor's text, newline as line
// break; each newline becomes CR LF.
std::string MessageFileBytes(const std::string& senderName, int16_t senderLine, const std::string& subject,
                             const char* body);

// ---- writing ------------------------------------------------------------------------------

// Writes the complete bytes into a new file beside `path`, flushes it to disk and renames
// it over `path`, so a reader sees either the earlier message or this one, never a part.
// On any failure the new file is removed, the earlier message stays as it was, and the
// result is -1; 0 on success.
int16_t WriteMessageFile(const std::string& path, const std::string& bytes);

// Writes the same bytes to the file of every line from 1 to highestLine, the sender's own
// included. 0 when every file was written, -1 when any failed (the others are still written).
int16_t WriteMessageToAllLines(const std::string& systemDirectory, int16_t highestLine,
                               const std::string& bytes);

// ---- reading ------------------------------------------------------------------------------

// True when something of that name exists.
bool MessageFileExists(const std::string& path);

// One message file as a reader opened it: its bytes and the identity of the file, which is
// held open so that the identity cannot pass to a newer file while the message is shown.
class WaitingMessage {
 public:
  // Largest file taken whole: the biggest body with every line break doubled, and more.
  static constexpr size_t MaximumBytes = 256 * 1024;
  // The longest header line, its line break included.
  static constexpr size_t HeaderLineLength = 79;

  WaitingMessage() = default;
  ~WaitingMessage();
  WaitingMessage(const WaitingMessage&) = delete;
  WaitingMessage& operator=(const WaitingMessage&) = delete;

  // Opens and reads the file; 0 opened, 1 missing or unreadable (the texts stay empty).
  uint16_t open(const std::string& filePath);
  bool isOpen() const { return descriptor >= 0; }

  // Header lines as read in text mode: at most 79 characters, the line break ('\n') kept;
  // empty when the file has no such line.
  const std::string& sender() const { return senderText; }
  const std::string& subject() const { return subjectText; }
  // The rest of the file in text mode (CR LF as '\n').
  const std::string& body() const { return bodyText; }
  const std::string& rawBytes() const { return bytes; }

  // True while the path still names the file that was opened.
  bool isCurrent() const;

  // How removing the shown message went.
  enum class Removal {
    Removed,       // the shown message is gone
    NothingThere,  // no file was there any more
    NewerKept,     // a newer message had arrived; it waits for the next reader
    Failed,        // the file could not be removed (no permission); it stays
  };
  // Deletes the file only if it is still the message that was opened; a newer message that
  // arrived meanwhile stays.
  Removal removeIfShown();

 private:
  void close();
  void splitText();

  int descriptor = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  std::string bytes;
  std::string senderText;
  std::string subjectText;
  std::string bodyText;
};

// DOS text mode reading: CR LF pairs become one newline.
std::string TextModeFromDisk(const std::string& bytes);
