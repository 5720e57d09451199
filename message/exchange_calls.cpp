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

const ExchangeChanges SystemChanges = {::renameat, ::unlinkat, ::mkdirat};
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

// Calls `change` until it succeeds, fails otherwise than by a sharing violation, or the bound
// is spent; errno as the last call left it. A client that loses its server's answer fails the
// call with EIO, whether or not the server made the change: `made` looks which it was (by a
// private name, which no other process touches), and the call is made again only where the
// look shows that nothing changed. Every other error is the answer.
template <typename Change, typename Check>
bool Retried(Change change, Check made) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + SharingViolationBound;
  std::chrono::microseconds pause{500};
  for (;;) {
    if (change() == 0) return true;
    const int error = errno;
    const Made outcome = error == EIO ? made() : Made::Unknown;
    if (outcome == Made::Yes) return true;
    if ((error == EIO && outcome == Made::Unknown) || (error != EIO && !SharingViolation(error)) ||
        Clock::now() >= giveUp) {
      errno = error;
      return false;
    }
    ExchangePause(pause);
    pause = std::min(pause * 2, std::chrono::microseconds{50000});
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

int MakeAndOpenFolder(int folder, const std::string& name, mode_t mode) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + SharingViolationBound;
  std::chrono::microseconds pause{500};
  for (;;) {
    if (activeChanges->mkdirAt(folder, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
    const int opened = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened >= 0 || errno != ENOENT || Clock::now() >= giveUp) return opened;
    ExchangePause(pause);
    pause = std::min(pause * 2, std::chrono::microseconds{50000});
  }
}

bool RemoveEmptyFolder(int folder, const std::string& name) {
  const auto unlink = [&] { return activeChanges->unlinkAt(folder, name.c_str(), AT_REMOVEDIR); };
  return Retried(unlink, [&] { return WhenGone(LookAt(folder, name)); }) || errno == ENOENT;
}

void SetExchangeChanges(const ExchangeChanges* changes) {
  activeChanges = changes != nullptr ? changes : &SystemChanges;
}
