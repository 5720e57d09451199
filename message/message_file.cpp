#include "message/message_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "term/file_bytes.hpp"

namespace {

// ---- private file names -----------------------------------------------------------------

// A name beside `path` that no other process uses: the process id and a running count keep
// concurrent writers and readers of one line apart.
std::string PrivateName(const std::string& path, const char* ending) {
  static uint32_t counter = 0;
  char tail[64];
  std::snprintf(tail, sizeof tail, ".%ld-%u.%s", static_cast<long>(getpid()), counter++, ending);
  return path + tail;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// ---- writing ------------------------------------------------------------------------------

// The mode of a new message file: what the umask leaves of rw-rw-r--, never writable by
// others; the group is the directory's, as the sysop set it.
mode_t MessageFileMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0664 & ~mask);
  }();
  return mode;
}

// Creates a new file of its own beside `path`; -1 when none can be created (errno tells why).
int CreateNewFile(const std::string& path, std::string& newPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    newPath = PrivateName(path, "new");
    int descriptor = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
      // Created 0600 first, so that nobody else can open it before its mode is set.
      if (fchmod(descriptor, MessageFileMode()) == 0) return descriptor;
      ::close(descriptor);
      unlink(newPath.c_str());
      return -1;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Flushes the directory, so that the rename itself survives a crash; failing here loses
// nothing already written.
void FlushDirectory(const std::string& path) {
  int descriptor = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  ::close(descriptor);
}

bool SameFile(const struct stat& status, dev_t device, ino_t inode) {
  return status.st_dev == device && status.st_ino == inode;
}

// Reads one line as a text-mode line reader with an 80-byte buffer does: up to 79
// characters, stopping after a newline.
std::string TakeLine(const std::string& text, size_t& position) {
  size_t end = position;
  while (end < text.size() && end - position < MessageParts::HeaderLineLength) {
    if (text[end++] == '\n') break;
  }
  std::string line = text.substr(position, end - position);
  position = end;
  return line;
}

}  // namespace

// ---- paths and bytes ----------------------------------------------------------------------

std::optional<std::string> MessageFilePath(const std::string& systemDirectory, int lineNumber) {
  if (systemDirectory.find('\0') != std::string::npos) return std::nullopt;
  return systemDirectory + "VELDRIN/VELDRIN." + std::to_string(lineNumber);
}

const char* ToAllSuffix(int16_t language) {
  static const char* const suffixes[] = {"", " (MESSAGE TO ALL)", " (NACHRICHT AN ALLE)"};
  return language == 1 || language == 2 ? suffixes[language] : suffixes[0];
}

std::string MessageFileBytes(const std::string& senderName, int16_t senderLine, const std::string& subject,
                             const char* body) {
  char number[16];
  std::snprintf(number, sizeof number, "%02i", senderLine);
  std::string bytes = senderName + " on Line " + number + "\r\n" + subject + "\r\n";
  for (const char* character = body; *character != '\0'; ++character) {
    if (*character == '\n') bytes += '\r';
    bytes += *character;
  }
  return bytes;
}

// ---- writing ------------------------------------------------------------------------------

namespace {

// A message written completely into a new file beside its path, not yet renamed into place.
struct PendingFile {
  std::string path;
  std::string newPath;
  int descriptor = -1;
  bool written = false;
};

bool StartFile(const std::string& path, const std::string& bytes, PendingFile& pending) {
  pending.path = path;
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  pending.descriptor = CreateNewFile(path, pending.newPath);
  pending.written = pending.descriptor >= 0 && WriteAllBytes(pending.descriptor, bytes);
  return pending.written;
}

// Closes the new file and, when it was written whole and flushed, renames it over the path;
// otherwise removes it, and the earlier message stays as it was.
bool FinishFile(PendingFile& pending, bool flushed) {
  if (pending.descriptor < 0) return false;
  bool closed = ::close(pending.descriptor) == 0;
  pending.descriptor = -1;
  if (pending.written && flushed && closed && std::rename(pending.newPath.c_str(), pending.path.c_str()) == 0)
    return true;
  unlink(pending.newPath.c_str());
  return false;
}

// Files of all lines are written in batches that stay well inside the descriptor limit.
constexpr int AllLinesBatch = 128;

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// Writes one batch of lines from firstLine on: every file first, then one flush of the file
// system for all of them, then the renames, then one flush of the directory. The same
// guarantee as one file at a time, at the cost of two flushes instead of two per line. The
// batch ends early where the descriptors run out; the lines after it go into the next one.
// Returns the first line not done.
int WriteBatch(const std::string& systemDirectory, int firstLine, int lastLine, const std::string& bytes,
               bool& allWritten) {
  std::vector<PendingFile> batch;
  batch.reserve(static_cast<size_t>(lastLine - firstLine + 1));
  int anyDescriptor = -1;
  int line = firstLine;
  for (; line <= lastLine; ++line) {
    PendingFile pending;
    std::optional<std::string> path = MessageFilePath(systemDirectory, line);
    errno = 0;
    bool started = path && StartFile(*path, bytes, pending);
    if (!started && pending.descriptor < 0 && OutOfDescriptors(errno) && anyDescriptor >= 0) break;
    if (!started) allWritten = false;
    if (pending.descriptor >= 0) anyDescriptor = pending.descriptor;
    batch.push_back(std::move(pending));
  }
  bool flushed = anyDescriptor >= 0 && syncfs(anyDescriptor) == 0;
  for (PendingFile& pending : batch) {
    if (pending.descriptor >= 0 && !FinishFile(pending, flushed)) allWritten = false;
  }
  if (!batch.empty()) FlushDirectory(batch.front().path);
  return line;
}

}  // namespace

int16_t WriteMessageFile(const std::string& path, const std::string& bytes) {
  PendingFile pending;
  bool written = StartFile(path, bytes, pending);
  bool flushed = written && fsync(pending.descriptor) == 0;
  if (!FinishFile(pending, flushed)) return -1;
  FlushDirectory(path);
  return 0;
}

int16_t WriteMessageToLine(const std::string& systemDirectory, int lineNumber, const std::string& bytes) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  return path ? WriteMessageFile(*path, bytes) : int16_t{-1};
}

int16_t WriteMessageToAllLines(const std::string& systemDirectory, int16_t highestLine,
                               const std::string& bytes) {
  bool allWritten = true;
  for (int first = 1; first <= highestLine;) {
    int last = std::min<int>(highestLine, first + AllLinesBatch - 1);
    first = WriteBatch(systemDirectory, first, last, bytes, allWritten);
  }
  return allWritten ? 0 : -1;
}

// ---- reading ------------------------------------------------------------------------------

std::string TextModeFromDisk(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

MessageParts SplitMessage(const std::string& bytes) {
  std::string text = TextModeFromDisk(bytes);
  MessageParts parts;
  size_t position = 0;
  parts.sender = TakeLine(text, position);
  parts.subject = TakeLine(text, position);
  parts.body = text.substr(position);
  return parts;
}

bool MessageFileExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool MessageWaits(const std::string& systemDirectory, int lineNumber) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  return path && MessageFileExists(*path);
}

WaitingMessage::~WaitingMessage() { close(); }

void WaitingMessage::close() {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

WaitingMessage::Found WaitingMessage::open(const std::string& filePath) {
  close();
  path = filePath;
  bytes.clear();
  parts = MessageParts();
  state = Found::Nothing;
  struct stat status;
  descriptor = OpenRegularFile(path);
  if (descriptor >= 0 && fstat(descriptor, &status) == 0 && ReadAtMost(descriptor, MaximumBytes, bytes)) {
    state = Found::Message;
    parts = SplitMessage(bytes);
  } else {
    // Whatever stands there is what the reader reports as broken and removes afterwards.
    close();
    bytes.clear();
    if (lstat(path.c_str(), &status) == 0) state = Found::Unreadable;
  }
  if (state != Found::Nothing) {
    device = status.st_dev;
    inode = status.st_ino;
  }
  return state;
}

bool WaitingMessage::isCurrent() const {
  struct stat status;
  return state != Found::Nothing && lstat(path.c_str(), &status) == 0 && SameFile(status, device, inode);
}

// The file is first moved to a private name, so that what is compared is exactly what is
// then deleted; a newer message caught that way is put back unless an even newer one has
// taken the place meanwhile (then the newest wins, as with any two sends).
WaitingMessage::Removal WaitingMessage::removeIfShown() {
  if (state == Found::Nothing) return Removal::NothingThere;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return Removal::NothingThere;
  if (!SameFile(status, device, inode)) return Removal::NewerKept;
  if (S_ISDIR(status.st_mode)) return Removal::Failed;
  std::string claimed = PrivateName(path, "old");
  if (std::rename(path.c_str(), claimed.c_str()) != 0) {
    return errno == ENOENT ? Removal::NothingThere : Removal::Failed;
  }
  if (lstat(claimed.c_str(), &status) == 0 && SameFile(status, device, inode)) {
    unlink(claimed.c_str());
    return Removal::Removed;
  }
  if (link(claimed.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    std::rename(claimed.c_str(), path.c_str());
  }
  unlink(claimed.c_str());
  return Removal::NewerKept;
}
