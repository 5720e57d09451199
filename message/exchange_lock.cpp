// SPDX-License-Identifier: MIT
#include "message/exchange_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <thread>

#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"
#include "message/exchange_calls.hpp"
#include "message/message_screen.hpp"
#include "term/host.hpp"

// ---- private names ------------------------------------------------------------------------

namespace {

// This machine's name as a suffix carries it: letters and digits only, so that '-' divides.
const std::string& MachineTag() {
  static const std::string tag = [] {
    char name[256] = {};
    std::string kept;
    if (gethostname(name, sizeof name - 1) == 0) {
      for (const char* each = name; *each != '\0' && kept.size() < 32; ++each) {
        if (std::isalnum(static_cast<unsigned char>(*each))) kept += *each;
      }
    }
    return kept.empty() ? std::string("host") : kept;
  }();
  return tag;
}

}  // namespace

std::string UniqueSuffix() {
  static uint32_t counter = 0;
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "-%010ld-%08x-%016llx", static_cast<long>(getpid()), counter++,
                static_cast<unsigned long long>(random));
  return MachineTag() + suffix;
}

bool LeftByDeadProcess(const std::string& suffix) {
  // host-pid-count-random: the pid is the third field from the end.
  const size_t randomDash = suffix.rfind('-');
  if (randomDash == std::string::npos || randomDash == 0) return false;
  const size_t countDash = suffix.rfind('-', randomDash - 1);
  if (countDash == std::string::npos || countDash == 0) return false;
  const size_t pidDash = suffix.rfind('-', countDash - 1);
  if (pidDash == std::string::npos || suffix.compare(0, pidDash, MachineTag()) != 0 ||
      pidDash != MachineTag().size())
    return false;
  const std::string pidText = suffix.substr(pidDash + 1, countDash - pidDash - 1);
  if (pidText.empty() || pidText.find_first_not_of("0123456789") != std::string::npos) return false;
  const long pid = std::strtol(pidText.c_str(), nullptr, 10);
  return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// ---- placing without replacing ------------------------------------------------------------

namespace {

int SystemRenameNoReplace(const char* from, const char* to) {
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

const NoReplaceOperations SystemOperations = {SystemRenameNoReplace, ::link};
const NoReplaceOperations* activeOperations = &SystemOperations;

// The directories already asked, with their answer.
std::map<std::string, bool>& ProbedDirectories() {
  static std::map<std::string, bool> probed;
  return probed;
}

}  // namespace

void SetNoReplaceOperations(const NoReplaceOperations* operations) {
  activeOperations = operations != nullptr ? operations : &SystemOperations;
  ProbedDirectories().clear();
}

Placing PlaceWithoutReplacing(const std::string& from, const std::string& to) {
  if (activeOperations->renameNoReplace(from.c_str(), to.c_str()) == 0) return Placing::Placed;
  if (errno == EEXIST) return Placing::Taken;
  if (activeOperations->link(from.c_str(), to.c_str()) == 0) {
    RemoveFile(from);
    return Placing::Placed;
  }
  return errno == EEXIST ? Placing::Taken : Placing::Unsupported;
}

bool ExchangeNeedsLock(const std::string& directory) {
  auto known = ProbedDirectories().find(directory);
  if (known != ProbedDirectories().end()) return known->second;
  const std::string probe = directory + "VELDRIN.PRB." + UniqueSuffix() + ".new";
  const std::string placed = directory + "VELDRIN.PRB." + UniqueSuffix() + ".new";
  FileDescriptor made(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  // Where no file can be made, nothing can be sent either: the lock is tried and fails there.
  if (!made.isOpen()) return true;
  made.reset();  // closed before the renames: a file server refuses to rename an open file
  const bool needed = PlaceWithoutReplacing(probe, placed) == Placing::Unsupported;
  RemoveFile(probe);
  RemoveFile(placed);
  ProbedDirectories()[directory] = needed;
  return needed;
}

// ---- waiting ------------------------------------------------------------------------------

// The pause is slept here, not in the host: a test host's delays pass in virtual time, and a
// wait for another process must not spin. A signal during it is seen within the pause.
namespace {
int waitsInDestructors = 0;
}  // namespace

void ExchangePause(std::chrono::microseconds pause) {
  std::this_thread::sleep_for(pause);
  if (!HostInstalled() || waitsInDestructors > 0 || std::uncaught_exceptions() > 0) return;
  HostDelay(0);
  EndDoorIfCarrierLost();
}

ExchangeWaitsInDestructor::ExchangeWaitsInDestructor() { ++waitsInDestructors; }
ExchangeWaitsInDestructor::~ExchangeWaitsInDestructor() { --waitsInDestructors; }

// ---- the lock -----------------------------------------------------------------------------

namespace {

// Lock files are the group's, as the message files are: nobody else reads them.
constexpr mode_t LockFileMode = 0660;

// What stands under a lock's name, as a waiter judges it.
struct LockFile {
  bool regular = false;
  struct stat entry = {};
  std::string token;

  bool operator==(const LockFile& other) const {
    return regular == other.regular && entry.st_dev == other.entry.st_dev &&
           entry.st_ino == other.entry.st_ino && entry.st_size == other.entry.st_size &&
           entry.st_mtim.tv_sec == other.entry.st_mtim.tv_sec &&
           entry.st_mtim.tv_nsec == other.entry.st_mtim.tv_nsec && token == other.token;
  }
};

constexpr size_t TokenLimit = 128;

// False when nothing is there.
bool LookAt(const std::string& path, LockFile& file) {
  file = LockFile();
  if (lstat(path.c_str(), &file.entry) != 0) return false;
  file.regular = S_ISREG(file.entry.st_mode);
  if (file.regular) ReadRegularFile(path, TokenLimit, file.token);
  return true;
}

// Puts another holder's lock file, moved aside at `claimed`, back in its place; if a new
// lock has been made there meanwhile, that one stands. Where the filesystem cannot place
// without replacing, a look first leaves a window of one system call.
void ReturnLockFile(const std::string& claimed, const std::string& path) {
  if (PlaceWithoutReplacing(claimed, path) == Placing::Unsupported) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 && errno == ENOENT && RenameIntoPlace(claimed, path)) return;
  }
  RemoveFile(claimed);
}

// What a waiter has seen under one name, and since when: a file whose maker on this machine
// is dead is stale at once, one that stood unchanged for StaleAfter is stale as well.
class Watched {
 public:
  bool isStale(const LockFile& file, std::chrono::steady_clock::time_point now) {
    if (!file.token.empty() && LeftByDeadProcess(file.token)) return true;
    if (!(file == seen)) {
      seen = file;
      since = now;
      return false;
    }
    return now - since >= ExchangeLock::StaleAfter;
  }

 private:
  LockFile seen;
  std::chrono::steady_clock::time_point since;
};

enum class Made { Made, Taken, Failed };

// Makes `path` with O_EXCL and writes `token` into it. Taken where something stands there;
// Failed, with nothing left, where the file cannot be made or written.
Made MakeLockFile(const std::string& path, const std::string& token) {
  FileDescriptor made(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, LockFileMode));
  if (!made.isOpen()) return errno == EEXIST ? Made::Taken : Made::Failed;
  if (WriteAllBytes(made.get(), token) && made.close()) return Made::Made;
  RemoveFile(path);
  return Made::Failed;
}

// Moves the lock file aside under a private name and removes it only if it is what was
// judged: a holder that took the lock meanwhile gets its file back.
//
// Breakers take turns on a file of their own beside the lock, `path` + ".BRK": without
// them, two waiters that judged the same stale lock could both move aside what stands there,
// the second one a new holder's lock, and a third holder could take the free name before it
// is put back, so that two would hold the lock at once. With them, what a breaker looks at
// just before it moves the lock aside is still there when it does, unless its holder on
// another machine wakes up after StaleAfter in between. A breaker's file that is stale (its
// maker died, or it stood unchanged for StaleAfter) is removed, and the next round breaks.
// Returns false where another breaker has its turn.
bool BreakLock(const std::string& path, const LockFile& judged, const std::string& token, Watched& breaker) {
  const std::string turn = path + ".BRK";
  const Made made = MakeLockFile(turn, token);
  if (made != Made::Made) {
    LockFile other;
    if (made == Made::Taken && LookAt(turn, other) && other.regular &&
        breaker.isStale(other, std::chrono::steady_clock::now()))
      RemoveFile(turn);
    return false;
  }
  LockFile standing;
  const std::string claimed = path + "." + UniqueSuffix() + ".stale";
  if (LookAt(path, standing) && standing == judged && ClaimUnderPrivateName(path, claimed)) {
    LockFile moved;
    if (LookAt(claimed, moved) && moved == judged) {
      RemoveFile(claimed);
    } else {
      ReturnLockFile(claimed, path);
    }
  }
  RemoveFile(turn);
  return true;
}

}  // namespace

ExchangeLock::ExchangeLock(const std::string& directory)
    : path(directory + "VELDRIN.LCK"), token(UniqueSuffix()) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  Watched lock;
  Watched breaker;
  std::chrono::milliseconds pause{1};
  for (;;) {
    const Made made = MakeLockFile(path, token);
    if (made != Made::Taken) {
      held = made == Made::Made;
      return;
    }
    LockFile file;
    const bool there = LookAt(path, file);
    // A directory, FIFO or symlink is no lock anybody holds, and nothing this waits out.
    if (there && !file.regular) return;
    const Clock::time_point now = Clock::now();
    if (there && lock.isStale(file, now) && BreakLock(path, file, token, breaker)) continue;
    if (now - started >= WaitBound) return;
    ExchangePause(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds{20});
  }
}

ExchangeLock::~ExchangeLock() {
  if (!held) return;
  const ExchangeWaitsInDestructor waits;
  const std::string claimed = path + "." + UniqueSuffix() + ".done";
  if (!ClaimUnderPrivateName(path, claimed)) return;
  LockFile moved;
  if (LookAt(claimed, moved) && moved.token == token) {
    RemoveFile(claimed);
    return;
  }
  // Not ours: ours was broken while this holder stalled, and that is another's.
  ReturnLockFile(claimed, path);
}
