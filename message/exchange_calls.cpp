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

// Samba will not remove or replace a file that another client has open (EEXIST for a rename
// over it, EBUSY for a rename or removal of it), and it releases a closed file's handle a
// moment after the close. Every other error is the answer.
bool SharingViolation(int error) { return error == EBUSY || error == EEXIST; }

// Calls `change` until it succeeds, fails otherwise than by a sharing violation, or the bound
// is spent; errno as the last call left it.
template <typename Change>
bool RetriedOverSharing(Change change) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point giveUp = Clock::now() + SharingViolationBound;
  std::chrono::microseconds pause{500};
  for (;;) {
    if (change() == 0) return true;
    if (!SharingViolation(errno) || Clock::now() >= giveUp) return false;
    ExchangePause(pause);
    pause = std::min(pause * 2, std::chrono::microseconds{50000});
  }
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

}  // namespace

void RevalidateDirectory(const std::string& directory) {
  struct statx status {};
  statx(AT_FDCWD, directory.c_str(), AT_STATX_FORCE_SYNC, STATX_MTIME | STATX_CTIME, &status);
}

bool RenameIntoPlace(const std::string& privateName, const std::string& path) {
  if (RetriedOverSharing([&] { return std::rename(privateName.c_str(), path.c_str()); })) return true;
  const int error = errno;
  if (!Exists(privateName) && errno == ENOENT) return true;
  errno = error;
  return false;
}

bool ClaimUnderPrivateName(const std::string& path, const std::string& privateName) {
  if (RetriedOverSharing([&] { return std::rename(path.c_str(), privateName.c_str()); })) return true;
  const int error = errno;
  if (Exists(privateName)) return true;
  errno = error;
  return false;
}

bool RemoveFile(const std::string& path) {
  return RetriedOverSharing([&] { return unlink(path.c_str()); }) || errno == ENOENT;
}
