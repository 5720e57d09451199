#include "message/message_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "base/file_bytes.hpp"
#include "message/exchange_calls.hpp"
#include "message/exchange_lock.hpp"

namespace {

// A name beside `path` that no other process, on this machine or another, uses.
std::string PrivateName(const std::string& path, const char* ending) {
  return path + "." + UniqueSuffix() + "." + ending;
}

// The mode of a new message file before the umask: never writable by others, whatever the
// umask; the group is the directory's, as the sysop set it.
constexpr mode_t MessageFileMode = 0664;

// Creates a new file of its own beside `path`; -1 when none can be created (errno tells why).
int CreateNewFile(const std::string& path, std::string& newPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    newPath = PrivateName(path, "new");
    int descriptor =
        ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, MessageFileMode);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Flushes the directory, so that the rename itself survives a crash; failing here loses
// nothing already written.
void FlushDirectory(const std::string& path) {
  int descriptor = ::open(MessageDirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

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
  if (pending.written && flushed && closed && RenameIntoPlace(pending.newPath, pending.path)) return true;
  RemoveFile(pending.newPath);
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
  int lines = lastLine - firstLine + 1;
  batch.reserve(static_cast<size_t>(lines));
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
  if (!batch.empty()) {
    ExchangeLock lock(MessageDirectoryOf(batch.front().path));
    for (PendingFile& pending : batch) {
      if (pending.descriptor < 0) continue;
      if (FinishFile(pending, flushed)) {
        RemoveFile(pending.path + ".TO");
      } else {
        allWritten = false;
      }
    }
  }
  if (!batch.empty()) FlushDirectory(batch.front().path);
  return line;
}

}  // namespace

int16_t WriteMessageFile(const std::string& path, const std::string& bytes) {
  PendingFile pending;
  bool written = StartFile(path, bytes, pending);
  bool flushed = written && fsync(pending.descriptor) == 0;
  bool finished = false;
  if (flushed) {
    ExchangeLock lock(MessageDirectoryOf(path));
    finished = FinishFile(pending, true);
  } else {
    FinishFile(pending, false);
  }
  if (!finished) return -1;
  FlushDirectory(path);
  return 0;
}

int16_t WriteMessageToLine(const std::string& systemDirectory, int lineNumber, const std::string& bytes,
                           const std::optional<std::string>& recipient) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  std::optional<std::string> recipientPath = RecipientFilePath(systemDirectory, lineNumber);
  if (!path || !recipientPath) return -1;
  PendingFile message;
  PendingFile named;
  bool flushed = StartFile(*path, bytes, message) && fsync(message.descriptor) == 0;
  if (recipient) {
    flushed = StartFile(*recipientPath, RecipientFileBytes(*recipient), named) && flushed &&
              fsync(named.descriptor) == 0;
  }
  bool finished = false;
  if (flushed) {
    ExchangeLock lock(MessageDirectoryOf(*path));
    bool recipientPlaced = recipient ? FinishFile(named, true) : RemoveFile(*recipientPath);
    finished = FinishFile(message, recipientPlaced);
  } else {
    FinishFile(message, false);
    FinishFile(named, false);
  }
  if (!finished) return -1;
  FlushDirectory(*path);
  return 0;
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

bool MessageFileExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

bool MessageWaits(const std::string& systemDirectory, int lineNumber) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  return path && MessageFileExists(*path);
}

// ---- whole reads ----------------------------------------------------------------------------

namespace {

// The size of an open file as its server has it now: a network mount may keep an old size
// for a name that another machine has replaced, and a read would stop there.
bool FreshSize(int descriptor, uint64_t& size) {
  struct statx status {};
  if (statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &status) == 0 &&
      (status.stx_mask & STATX_SIZE) != 0) {
    size = status.stx_size;
    return true;
  }
  struct stat plain {};
  if (fstat(descriptor, &plain) != 0) return false;
  size = static_cast<uint64_t>(plain.st_size);
  return true;
}

// One read of the open file from its start, at most `maxBytes`, that agrees with the file's
// size before and after it.
bool ReadOnce(int descriptor, size_t maxBytes, std::string& bytes) {
  uint64_t before = 0;
  uint64_t after = 0;
  bytes.clear();
  if (!FreshSize(descriptor, before) || lseek(descriptor, 0, SEEK_SET) != 0) return false;
  if (!ReadAtMost(descriptor, maxBytes, bytes) || !FreshSize(descriptor, after)) return false;
  return before == after && bytes.size() == std::min<uint64_t>(before, maxBytes);
}

// What reading a file whole found.
enum class Taken {
  Missing,     // nothing of that name
  NotRegular,  // a symlink, FIFO, directory or device
  Unsettled,   // a regular file that never opened or never read whole
  Read,
};

// A network mount may fail for a moment to open a name that another machine is replacing,
// and a writer that writes in place may be midway: either is tried again, a little apart;
// a name that is simply missing only a few times.
constexpr int WholeReadAttempts = 20;
constexpr int MissingAttempts = 3;
constexpr auto WholeReadPause = std::chrono::milliseconds(5);
constexpr auto ConfirmingPause = std::chrono::milliseconds(1);

// Opens `name` and reads it whole, at most `maxBytes`, until two reads through two opens
// agree; `entry` is what was found there.
Taken TakeWhole(const std::string& name, size_t maxBytes, std::string& bytes, struct stat& entry) {
  Taken taken = Taken::Missing;
  std::string previous;
  bool havePrevious = false;
  for (int attempt = 0; attempt < WholeReadAttempts; ++attempt) {
    if (taken == Taken::Missing && attempt >= MissingAttempts) break;
    if (attempt > 0) std::this_thread::sleep_for(havePrevious ? ConfirmingPause : WholeReadPause);
    int descriptor = OpenRegularFile(name);
    if (descriptor >= 0) {
      bool read = fstat(descriptor, &entry) == 0 && ReadOnce(descriptor, maxBytes, bytes);
      ::close(descriptor);
      if (read && havePrevious && bytes == previous) return Taken::Read;
      havePrevious = read;
      if (read) previous.swap(bytes);
      taken = Taken::Unsettled;
    } else if (lstat(name.c_str(), &entry) == 0) {
      if (!S_ISREG(entry.st_mode)) return Taken::NotRegular;
      havePrevious = false;
      taken = Taken::Unsettled;
    }
  }
  bytes.clear();
  return taken;
}

bool SameEntry(const struct stat& left, const struct stat& right) {
  return left.st_dev == right.st_dev && left.st_ino == right.st_ino && left.st_mode == right.st_mode &&
         left.st_size == right.st_size && left.st_mtim.tv_sec == right.st_mtim.tv_sec &&
         left.st_mtim.tv_nsec == right.st_mtim.tv_nsec;
}

// ---- putting a message back -------------------------------------------------------------

int SystemRenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

const NoReplaceOperations SystemOperations = {SystemRenameNoReplace, ::link};
const NoReplaceOperations* activeOperations = &SystemOperations;

// Puts the message at `claimed` under `path` unless something stands there; true when it was
// put there. Nothing is ever replaced: a rename that refuses to replace, or a link; where the
// filesystem has neither, a rename under the exchange lock, which senders hold while they
// rename, after looking that the place is still empty.
bool PlaceWithoutReplacing(const std::string& claimed, const std::string& path) {
  if (activeOperations->renameNoReplace(claimed.c_str(), path.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (activeOperations->link(claimed.c_str(), path.c_str()) == 0) {
    RemoveFile(claimed);
    return true;
  }
  if (errno == EEXIST) return false;
  ExchangeLock lock(MessageDirectoryOf(path));
  struct stat status {};
  return lstat(path.c_str(), &status) != 0 && errno == ENOENT && RenameIntoPlace(claimed, path);
}

// How long a reader keeps trying to put a newer message back while its client's view of the
// place says taken and a fresh look finds nothing there.
constexpr auto PutBackBound = std::chrono::milliseconds(3000);
constexpr auto PutBackPause = std::chrono::milliseconds(10);

// Puts the message at `claimed` back under `path` unless something has taken the place
// meanwhile: then that is newer, and the newest wins, as with any two sends. A client may
// refuse for a name that another machine has removed (GlusterFS decides on the name it last
// saw), so a refusal counts only when a look past the caches finds a file there; the claimed
// message is never dropped on the client's word alone, and where it can be neither put back
// nor shown to be replaced it stays under its private name.
void PutBack(const std::string& claimed, const std::string& path) {
  const auto giveUp = std::chrono::steady_clock::now() + PutBackBound;
  for (;;) {
    if (PlaceWithoutReplacing(claimed, path)) return;
    RevalidateDirectory(MessageDirectoryOf(path));
    std::string newer;
    struct stat entry {};
    if (TakeWhole(path, WaitingMessage::MaximumBytes, newer, entry) != Taken::Missing) break;
    if (std::chrono::steady_clock::now() >= giveUp) return;
    std::this_thread::sleep_for(PutBackPause);
  }
  RemoveFile(claimed);
}

}  // namespace

void SetNoReplaceOperations(const NoReplaceOperations* operations) {
  activeOperations = operations != nullptr ? operations : &SystemOperations;
}

// ---- the waiting message ------------------------------------------------------------------

WaitingMessage::~WaitingMessage() = default;

WaitingMessage::Found WaitingMessage::open(const std::string& filePath) {
  path = filePath;
  parts = MessageParts();
  // Whatever stands there and is no message read whole is what the reader reports as broken
  // and removes afterwards.
  switch (TakeWhole(path, MaximumBytes, bytes, entry)) {
    case Taken::Read:
      state = Found::Message;
      parts = SplitMessage(bytes);
      break;
    case Taken::Missing:
      state = Found::Nothing;
      break;
    case Taken::NotRegular:
    case Taken::Unsettled:
      state = Found::Unreadable;
      break;
  }
  return state;
}

bool WaitingMessage::isWhatWasFound(const std::string& name) const {
  if (state == Found::Unreadable) {
    struct stat status {};
    return lstat(name.c_str(), &status) == 0 && SameEntry(status, entry);
  }
  // A message: its bytes decide, and the inode as well where a new file means a new inode
  // (on a network mount it may be the node of the name, the same for every file there).
  struct stat status {};
  std::string now;
  return TakeWhole(name, MaximumBytes, now, status) == Taken::Read && status.st_dev == entry.st_dev &&
         status.st_ino == entry.st_ino && now == bytes;
}

bool WaitingMessage::isCurrent() const { return state != Found::Nothing && isWhatWasFound(path); }

// The file is first moved to a private name, so that what is compared is exactly what is
// then deleted; a newer message caught that way is put back.
WaitingMessage::Removal WaitingMessage::removeIfShown() {
  if (state == Found::Nothing) return Removal::NothingThere;
  if (state == Found::Unreadable && S_ISDIR(entry.st_mode)) return Removal::Failed;
  std::string claimed = PrivateName(path, "old");
  if (!ClaimUnderPrivateName(path, claimed)) {
    return errno == ENOENT ? Removal::NothingThere : Removal::Failed;
  }
  if (isWhatWasFound(claimed)) {
    RemoveFile(claimed);
    return Removal::Removed;
  }
  PutBack(claimed, path);
  return Removal::NewerKept;
}

// ---- small files read whole --------------------------------------------------------------

bool ReadFileWhole(const std::string& path, size_t maxBytes, std::string& bytes) {
  struct stat entry {};
  return TakeWhole(path, maxBytes, bytes, entry) == Taken::Read;
}
