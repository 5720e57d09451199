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

// Creates a new file of its own beside `path`; -1 when none can be created.
int CreateNewFile(const std::string& path, std::string& newPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    newPath = PrivateName(path, "new");
    int descriptor = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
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
  while (end < text.size() && end - position < WaitingMessage::HeaderLineLength) {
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

// Writes one batch of lines: every file first, then one flush of the file system for all of
// them, then the renames, then one flush of the directory. The same guarantee as one file at
// a time, at the cost of two flushes instead of two per line.
bool WriteBatch(const std::string& systemDirectory, int firstLine, int lastLine, const std::string& bytes) {
  std::vector<PendingFile> batch(static_cast<size_t>(lastLine - firstLine + 1));
  bool allStarted = true;
  int anyDescriptor = -1;
  for (int line = firstLine; line <= lastLine; ++line) {
    PendingFile& pending = batch[static_cast<size_t>(line - firstLine)];
    std::optional<std::string> path = MessageFilePath(systemDirectory, line);
    if (!path || !StartFile(*path, bytes, pending)) allStarted = false;
    if (pending.descriptor >= 0) anyDescriptor = pending.descriptor;
  }
  bool flushed = anyDescriptor >= 0 && syncfs(anyDescriptor) == 0;
  bool allFinished = allStarted;
  for (PendingFile& pending : batch) {
    if (!FinishFile(pending, flushed)) allFinished = false;
  }
  if (!batch.empty()) FlushDirectory(batch.front().path);
  return allFinished;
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

int16_t WriteMessageToAllLines(const std::string& systemDirectory, int16_t highestLine,
                               const std::string& bytes) {
  int16_t result = 0;
  for (int first = 1; first <= highestLine; first += AllLinesBatch) {
    int last = std::min<int>(highestLine, first + AllLinesBatch - 1);
    if (!WriteBatch(systemDirectory, first, last, bytes)) result = -1;
  }
  return result;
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

bool MessageFileExists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

WaitingMessage::~WaitingMessage() { close(); }

void WaitingMessage::close() {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

uint16_t WaitingMessage::open(const std::string& filePath) {
  close();
  path = filePath;
  bytes.clear();
  senderText.clear();
  subjectText.clear();
  bodyText.clear();
  descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close();
    return 1;
  }
  device = status.st_dev;
  inode = status.st_ino;
  char block[8192];
  while (bytes.size() < MaximumBytes) {
    ssize_t result = read(descriptor, block, sizeof block);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) {
      close();
      bytes.clear();
      return 1;
    }
    if (result == 0) break;
    bytes.append(block, static_cast<size_t>(result));
  }
  splitText();
  return 0;
}

void WaitingMessage::splitText() {
  std::string text = TextModeFromDisk(bytes);
  size_t position = 0;
  senderText = TakeLine(text, position);
  subjectText = TakeLine(text, position);
  bodyText = text.substr(position);
}

bool WaitingMessage::isCurrent() const {
  struct stat status;
  return isOpen() && stat(path.c_str(), &status) == 0 && SameFile(status, device, inode);
}

// The file is first moved to a private name, so that what is compared is exactly what is
// then deleted; a newer message caught that way is put back unless an even newer one has
// taken the place meanwhile (then the newest wins, as with any two sends).
WaitingMessage::Removal WaitingMessage::removeIfShown() {
  if (!isOpen()) return Removal::NothingThere;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return Removal::NothingThere;
  if (!SameFile(status, device, inode)) return Removal::NewerKept;
  std::string claimed = PrivateName(path, "old");
  if (std::rename(path.c_str(), claimed.c_str()) != 0) {
    return errno == ENOENT ? Removal::NothingThere : Removal::Failed;
  }
  if (stat(claimed.c_str(), &status) == 0 && SameFile(status, device, inode)) {
    unlink(claimed.c_str());
    return Removal::Removed;
  }
  if (link(claimed.c_str(), path.c_str()) != 0 && errno != EEXIST) {
    std::rename(claimed.c_str(), path.c_str());
  }
  unlink(claimed.c_str());
  return Removal::NewerKept;
}
