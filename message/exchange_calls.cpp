// SPDX-License-Identifier: MIT
#include "message/exchange_calls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "message/exchange_lock.hpp"

namespace {

int SystemOpenAt(int folder, const char* name, int flags, mode_t mode) {
  return ::openat(folder, name, flags, mode);
}

const ExchangeChanges SystemChanges = {::renameat, ::unlinkat, ::mkdirat, SystemOpenAt};
const ExchangeChanges* activeChanges = &SystemChanges;

// Samba will not remove or replace a file that another client has open (EEXIST for a rename
// over it, EBUSY for a rename or removal of it), and it releases a closed file's handle a
// moment after the close.
bool SharingViolation(int error) { return error == EBUSY || error == EEXIST; }

enum class Look { There, Gone, Unknown };

Look LookAt(int folder, const std::string& name) {
  struct stat status {};
  if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return Look::There;
  return errno == ENOENT ? Look::Gone : Look::Unknown;
}

// Whether a change was made, as a look tells it.
enum class Made { Yes, No, Unknown };

Made WhenThere(Look look) {
  if (look == Look::Unknown) return Made::Unknown;
  return look == Look::There ? Made::Yes : Made::No;
}

Made WhenGone(Look look) {
  if (look == Look::Unknown) return Made::Unknown;
  return look == Look::Gone ? Made::Yes : Made::No;
}

// The rounds of a wait up to a moment: a little apart at first, then up to 50 ms apart.
class BoundedWait {
 public:
  explicit BoundedWait(std::chrono::steady_clock::time_point end) : giveUp(end) {}
  BoundedWait() : BoundedWait(std::chrono::steady_clock::now() + SharingViolationBound) {}
  bool spent() const { return std::chrono::steady_clock::now() >= giveUp; }
  void pause() {
    ExchangePause(next);
    next = std::min(next * 2, std::chrono::microseconds{50000});
  }

 private:
  std::chrono::steady_clock::time_point giveUp;
  std::chrono::microseconds next{500};
};

// Calls `change` until it succeeds, fails otherwise than by a sharing violation, or the bound
// is spent; errno as the last call left it. A client that loses its server's answer fails the
// call with EIO, whether or not the server made the change: `made` looks which it was (by a
// private name, which no other process touches), and the call is made again only where the
// look shows that nothing changed. Every other error is the answer.
template <typename Change, typename Check>
bool Retried(Change change, Check made) {
  BoundedWait wait;
  for (;;) {
    if (change() == 0) return true;
    const int error = errno;
    const Made outcome = error == EIO ? made() : Made::Unknown;
    if (outcome == Made::Yes) return true;
    if ((error == EIO && outcome == Made::Unknown) || (error != EIO && !SharingViolation(error)) ||
        wait.spent()) {
      errno = error;
      return false;
    }
    wait.pause();
  }
}

}  // namespace

void RevalidateDirectory(const std::string& directory) {
  struct statx status {};
  statx(AT_FDCWD, directory.c_str(), AT_STATX_FORCE_SYNC, STATX_MTIME | STATX_CTIME, &status);
}

void RevalidateDirectory(int folder) {
  struct statx status {};
  statx(folder, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_MTIME | STATX_CTIME, &status);
}

bool RenameIntoPlace(int privateFolder, const std::string& privateName, int folder, const std::string& name) {
  const auto rename = [&] {
    return activeChanges->renameAt(privateFolder, privateName.c_str(), folder, name.c_str());
  };
  if (Retried(rename, [&] { return WhenGone(LookAt(privateFolder, privateName)); })) return true;
  const int error = errno;
  if (LookAt(privateFolder, privateName) == Look::Gone) return true;
  errno = error;
  return false;
}

bool RenameIntoPlace(const std::string& privateName, const std::string& path) {
  return RenameIntoPlace(AT_FDCWD, privateName, AT_FDCWD, path);
}

bool ClaimUnderPrivateName(int folder, const std::string& name, int privateFolder,
                           const std::string& privateName) {
  const auto rename = [&] {
    return activeChanges->renameAt(folder, name.c_str(), privateFolder, privateName.c_str());
  };
  if (Retried(rename, [&] { return WhenThere(LookAt(privateFolder, privateName)); })) return true;
  const int error = errno;
  if (LookAt(privateFolder, privateName) == Look::There) return true;
  errno = error;
  return false;
}

bool ClaimUnderPrivateName(const std::string& path, const std::string& privateName) {
  return ClaimUnderPrivateName(AT_FDCWD, path, AT_FDCWD, privateName);
}

bool RemoveFile(int folder, const std::string& name) {
  const auto unlink = [&] { return activeChanges->unlinkAt(folder, name.c_str(), 0); };
  return Retried(unlink, [&] { return WhenGone(LookAt(folder, name)); }) || errno == ENOENT;
}

bool RemoveFile(const std::string& path) { return RemoveFile(AT_FDCWD, path); }

bool RemovePrivateFile(int folder, const std::string& name, std::chrono::steady_clock::time_point giveUp) {
  BoundedWait wait(giveUp);
  for (;;) {
    if (RemoveFile(folder, name)) return true;
    if (wait.spent()) return false;
    wait.pause();
  }
}

int CreatePrivateFile(int folder, const std::string& name, mode_t mode) {
  const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
  BoundedWait wait;
  for (;;) {
    const int created = activeChanges->openAt(folder, name.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (created >= 0 || errno != EIO) return created;
    const Look look = LookAt(folder, name);
    if (look == Look::There) return activeChanges->openAt(folder, name.c_str(), flags, 0);
    if (look == Look::Unknown || wait.spent()) {
      errno = EIO;
      return -1;
    }
    wait.pause();
  }
}

int OpenToRead(int folder, const std::string& name) {
  return activeChanges->openAt(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
}

int MakeAndOpenFolder(int folder, const std::string& name, mode_t mode) {
  BoundedWait wait;
  for (;;) {
    if (activeChanges->mkdirAt(folder, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
    const int opened = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened >= 0 || errno != ENOENT || wait.spent()) return opened;
    wait.pause();
  }
}

bool RemoveEmptyFolder(int folder, const std::string& name) {
  const auto unlink = [&] { return activeChanges->unlinkAt(folder, name.c_str(), AT_REMOVEDIR); };
  return Retried(unlink, [&] { return WhenGone(LookAt(folder, name)); }) || errno == ENOENT;
}

void SetExchangeChanges(const ExchangeChanges* changes) {
  activeChanges = changes != nullptr ? changes : &SystemChanges;
}
