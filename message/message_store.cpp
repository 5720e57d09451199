// SPDX-License-Identifier: MIT
#include "message/message_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"
#include "base/file_replacement.hpp"
#include "message/exchange_calls.hpp"
#include "message/exchange_lock.hpp"

namespace {

// A name beside `path` that no other process, on this machine or another, uses.
std::string PrivateName(const std::string& path, const char* ending) {
  return path + "." + UniqueSuffix() + "." + ending;
}

// The mode of a new message file before the umask: the owner's and the group's (the group is
// the directory's, as the sysop set it), nobody else's.
constexpr mode_t MessageFileMode = 0660;

// Creates a new file of its own beside `path`; -1 when none can be created (errno tells why).
int CreateNewFile(const std::string& path, std::string& newPath) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    newPath = PrivateName(path, "new");
    int descriptor = CreatePrivateFile(AT_FDCWD, newPath, MessageFileMode);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

// Flushes the directory, so that the rename itself survives a crash; failing here loses
// nothing already written.
void FlushDirectory(const std::string& path) {
  const FileDescriptor directory(
      ::open(MessageDirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.isOpen()) fsync(directory.get());
}

// Puts a message moved aside back in its place; below, with the whole reads it needs.
void PutBack(const std::string& claimed, const std::string& path);

// ---- what a dead process left -------------------------------------------------------------

// The endings of the private names of the exchange: a file being written, a shown message
// moved aside, a broken lock, a released lock.
bool IsPrivateEnding(std::string_view ending) {
  return ending == "new" || ending == "old" || ending == "stale" || ending == "done";
}

struct Sweep {
  bool recipientFiles = false;  // a recipient file stands in the directory
};

// Tidies up after a process of this machine that died in the middle of a send or a read:
// its new files go, a message it had moved aside to remove is put back (once more shown,
// rather than lost), and a lock it broke or released is gone. `name` is the file's name in
// the directory whose leftovers are swept, "" for all of them.
Sweep SweepLeftovers(const std::string& directory, const std::string& name) {
  Sweep sweep;
  DIR* handle = opendir(directory.c_str());
  if (handle == nullptr) return sweep;
  std::vector<std::pair<std::string, std::string>> putBack;  // done after the listing
  while (dirent* entry = readdir(handle)) {
    const std::string_view found = entry->d_name;
    if (found.size() > 3 && found.substr(found.size() - 3) == ".TO") sweep.recipientFiles = true;
    const size_t endingDot = found.rfind('.');
    if (endingDot == std::string_view::npos || endingDot == 0 ||
        !IsPrivateEnding(found.substr(endingDot + 1)))
      continue;
    const size_t suffixDot = found.rfind('.', endingDot - 1);
    if (suffixDot == std::string_view::npos) continue;
    const std::string base(found.substr(0, suffixDot));
    const bool ofTheLock = base == "VELDRIN.LCK" || base == "VELDRIN.PRB";
    if (!ofTheLock && !name.empty() && base != name && base != name + ".TO") continue;
    if (!ofTheLock && base.rfind("VELDRIN.", 0) != 0) continue;
    if (!LeftByDeadProcess(std::string(found.substr(suffixDot + 1, endingDot - suffixDot - 1)))) continue;
    if (found.substr(endingDot + 1) == "old") {
      putBack.emplace_back(directory + std::string(found), directory + base);
    } else {
      RemoveFile(directory + std::string(found));
    }
  }
  closedir(handle);
  for (const auto& [claimed, path] : putBack) PutBack(claimed, path);
  return sweep;
}

std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The removal of a message file that was never placed: it runs where nothing may throw (as
// its owner ends, or on the way out of a failed send), so its waits do not end the door.
bool RemoveUnplacedFile(const std::string& path) {
  const ExchangeWaitsInDestructor waits;
  return RemoveFile(path);
}

// A message written completely into a new file beside its path, not yet renamed into place,
// which the exchange's own calls place and remove. One that is never placed is removed with
// its owner, however the send ends.
FileReplacement NewMessageFile() { return FileReplacement(RenameIntoPlace, RemoveUnplacedFile); }

bool StartMessageFile(FileReplacement& pending, const std::string& path, const std::string& bytes) {
  std::string newPath;
  const bool named = !path.empty() && path.find('\0') == std::string::npos;
  const int created = named ? CreateNewFile(path, newPath) : -1;
  return pending.start(path, newPath, created) && pending.write(bytes);
}

// The lock that placing files in `directory` takes: none where the filesystem can place
// without replacing and no recipient file is to be kept in step with its message.
void LockForPlacing(std::optional<ExchangeLock>& lock, const std::string& directory, bool withRecipients) {
  if (withRecipients || ExchangeNeedsLock(directory)) lock.emplace(directory);
}

bool MayPlace(const std::optional<ExchangeLock>& lock) { return !lock || lock->isHeld(); }

// Files of all lines are written in batches that stay well inside the descriptor limit.
constexpr int AllLinesBatch = 128;

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

// Writes one batch of lines from firstLine on: every file first, then one flush of the file
// system for all of them, then the renames, then one flush of the directory. The same
// guarantee as one file at a time, at the cost of two flushes instead of two per line. The
// batch ends early where the descriptors run out; the lines after it go into the next one.
// Returns the first line not done.
int WriteBatch(const std::string& systemDirectory, int firstLine, int lastLine, const std::string& bytes,
               bool withRecipients, bool& allWritten) {
  std::vector<FileReplacement> batch;
  int lines = lastLine - firstLine + 1;
  batch.reserve(static_cast<size_t>(lines));
  int anyDescriptor = -1;
  int line = firstLine;
  for (; line <= lastLine; ++line) {
    FileReplacement pending = NewMessageFile();
    std::optional<std::string> path = MessageFilePath(systemDirectory, line);
    errno = 0;
    bool started = path && StartMessageFile(pending, *path, bytes);
    if (!started && !pending.isOpen() && OutOfDescriptors(errno) && anyDescriptor >= 0) break;
    if (!started) allWritten = false;
    if (pending.isOpen()) anyDescriptor = pending.fd();
    batch.push_back(std::move(pending));
  }
  bool flushed = anyDescriptor >= 0 && syncfs(anyDescriptor) == 0;
  if (batch.empty()) return line;
  // Closed before the lock is taken, which needs a descriptor of its own.
  for (FileReplacement& pending : batch) {
    if (pending.isOpen() && !pending.close(flushed)) allWritten = false;
  }
  const std::string directory = MessageDirectoryOf(batch.front().target());
  {
    std::optional<ExchangeLock> lock;
    LockForPlacing(lock, directory, withRecipients);
    for (FileReplacement& pending : batch) {
      if (!pending.isReady()) continue;
      if (MayPlace(lock) && pending.place()) {
        const int failure = errno;  // an earlier line's reason, for the sysop's note
        if (withRecipients) RemoveFile(pending.target() + ".TO");
        errno = failure;
      } else {
        allWritten = false;
      }
    }
  }
  FlushDirectory(batch.front().target());
  return line;
}

}  // namespace

int16_t WriteMessageFile(const std::string& path, const std::string& bytes) {
  const std::string directory = MessageDirectoryOf(path);
  SweepLeftovers(directory, FileName(path));
  FileReplacement pending = NewMessageFile();
  const bool flushed = StartMessageFile(pending, path, bytes) && fsync(pending.fd()) == 0;
  bool finished = false;
  if (flushed) {
    std::optional<ExchangeLock> lock;
    LockForPlacing(lock, directory, false);
    finished = MayPlace(lock) && pending.finish(true);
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
  const std::string directory = MessageDirectoryOf(*path);
  const Sweep swept = SweepLeftovers(directory, FileName(*path));
  FileReplacement message = NewMessageFile();
  FileReplacement named = NewMessageFile();
  bool flushed = StartMessageFile(message, *path, bytes) && fsync(message.fd()) == 0;
  if (recipient) {
    flushed = StartMessageFile(named, *recipientPath, RecipientFileBytes(*recipient)) && flushed &&
              fsync(named.fd()) == 0;
  }
  if (!flushed) return -1;
  std::optional<ExchangeLock> lock;
  LockForPlacing(lock, directory, recipient || swept.recipientFiles);
  if (!MayPlace(lock)) return -1;
  const bool recipientPlaced = recipient ? named.finish(true) : RemoveFile(*recipientPath);
  if (!message.finish(recipientPlaced)) return -1;
  lock.reset();
  FlushDirectory(*path);
  return 0;
}

int16_t WriteMessageToAllLines(const std::string& systemDirectory, int16_t highestLine,
                               const std::string& bytes) {
  bool allWritten = true;
  std::optional<std::string> first = MessageFilePath(systemDirectory, 1);
  const Sweep swept = first ? SweepLeftovers(MessageDirectoryOf(*first), "") : Sweep();
  if (first) ExchangeNeedsLock(MessageDirectoryOf(*first));  // asked before the batches take every descriptor
  for (int line = 1; line <= highestLine;) {
    int last = std::min<int>(highestLine, line + AllLinesBatch - 1);
    line = WriteBatch(systemDirectory, line, last, bytes, swept.recipientFiles, allWritten);
  }
  return allWritten ? 0 : -1;
}

// ---- reading ------------------------------------------------------------------------------

bool MessageFileExists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

void TidyLine(const std::string& systemDirectory, int lineNumber) {
  std::optional<std::string> path = MessageFilePath(systemDirectory, lineNumber);
  if (path) SweepLeftovers(MessageDirectoryOf(*path), FileName(*path));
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

WholeReadOperation activeRead = ReadAtMost;

// One read of the open file from its start, at most `maxBytes`, that agrees with the file's
// size before and after it.
bool ReadOnce(int descriptor, size_t maxBytes, std::string& bytes) {
  uint64_t before = 0;
  uint64_t after = 0;
  bytes.clear();
  if (!FreshSize(descriptor, before) || lseek(descriptor, 0, SEEK_SET) != 0) return false;
  if (!activeRead(descriptor, maxBytes, bytes) || !FreshSize(descriptor, after)) return false;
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
    FileDescriptor file(OpenRegularFile(name));
    if (file.isOpen()) {
      const bool read = fstat(file.get(), &entry) == 0 && ReadOnce(file.get(), maxBytes, bytes);
      file.reset();  // at once: a file server keeps other machines from replacing an open file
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

// Puts the message at `claimed` under `path` unless something stands there; true when it was
// put there. Nothing is ever replaced: a rename that refuses to replace, or a link; where the
// filesystem has neither, a rename under the exchange lock, which senders hold while they
// rename there, after looking that the place is still empty.
bool PlaceBack(const std::string& claimed, const std::string& path) {
  switch (PlaceWithoutReplacing(claimed, path)) {
    case Placing::Placed:
      return true;
    case Placing::Taken:
      return false;
    case Placing::Unsupported:
      break;
  }
  // Where the filesystem can place without replacing, senders take no lock: a refusal of this
  // one call is tried again, never passed over by a look and a rename.
  if (!ExchangeNeedsLock(MessageDirectoryOf(path))) return false;
  ExchangeLock lock(MessageDirectoryOf(path));
  struct stat status {};
  return lock.isHeld() && lstat(path.c_str(), &status) != 0 && errno == ENOENT &&
         RenameIntoPlace(claimed, path);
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
// nor shown to be replaced it stays under its private name, for the next sender or reader.
void PutBack(const std::string& claimed, const std::string& path) {
  const auto giveUp = std::chrono::steady_clock::now() + PutBackBound;
  for (;;) {
    if (PlaceBack(claimed, path)) return;
    RevalidateDirectory(MessageDirectoryOf(path));
    std::string newer;
    struct stat entry {};
    if (TakeWhole(path, WaitingMessage::MaximumBytes, newer, entry) != Taken::Missing) break;
    if (std::chrono::steady_clock::now() >= giveUp) return;
    ExchangePause(PutBackPause);
  }
  RemoveFile(claimed);
}

}  // namespace

void SetWholeReadOperation(WholeReadOperation operation) {
  activeRead = operation != nullptr ? operation : ReadAtMost;
}

// ---- the waiting message ------------------------------------------------------------------

WaitingMessage::~WaitingMessage() = default;

WaitingMessage::Found WaitingMessage::open(const std::string& filePath) {
  path = filePath;
  SweepLeftovers(MessageDirectoryOf(path), FileName(path));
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
  // A newer message already there is never moved: a reader killed from here on leaves it
  // where the next reader finds it.
  if (!isWhatWasFound(path)) return MessageFileExists(path) ? Removal::NewerKept : Removal::NothingThere;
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
