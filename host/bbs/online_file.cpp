// SPDX-License-Identifier: MIT
#include "host/bbs/online_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"
#include "base/file_replacement.hpp"
#include "host/process/host_options.hpp"

namespace {

// ---- record fields ----------------------------------------------------------------------

void PutText(OnlineRecordBytes& bytes, size_t offset, size_t limit, const std::string& text) {
  std::string kept = WithoutControlCharacters(text).substr(0, limit);
  std::copy(kept.begin(), kept.end(), bytes.begin() + static_cast<long>(offset));
}

// ---- file handling ----------------------------------------------------------------------

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + WithoutControlCharacters(path) + ": " + std::strerror(errno);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// The records of the file up to the limit (what lies beyond them no line uses); false when
// it exists but cannot be read (a missing file is empty) or is no regular file.
bool ReadRecords(const std::string& path, std::string& content) {
  content.clear();
  errno = 0;
  const FileDescriptor file(OpenRegularFile(path));
  if (!file.isOpen()) return errno == ENOENT;
  return ReadAtMost(file.get(), OnlineRecordLimit * OnlineRecordSize, content);
}

// The mode of the new file: the old file's, else 0644; never writable by others.
mode_t NewFileMode(const std::string& path) {
  struct stat status {};
  return (lstat(path.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0644) & 0664;
}

// Writes `content` to a temporary file beside `path` and renames it over `path`. The
// temporary name is random and the file created new (mkstemp: O_EXCL, 0600), so nothing
// planted under a name can be written through.
std::string ReplaceFile(const std::string& path, const std::string& content) {
  const mode_t mode = NewFileMode(path);
  std::string temporary = path + ".new-XXXXXX";
  const int created = mkostemp(temporary.data(), O_CLOEXEC);
  FileReplacement replacement;
  if (!replacement.start(path, temporary, created)) return Failure("cannot create", temporary);
  fchmod(replacement.fd(), mode);
  if (!replacement.write(content) || fsync(replacement.fd()) != 0 || !replacement.close(true))
    return Failure("cannot write", temporary);
  if (!replacement.place()) return Failure("cannot replace", path);
  return "";
}

// Writers of ONLINE.PRO take turns on ONLINE.LCK beside it, a file of the BBS user's alone:
// a lock that anyone could open (the directory itself, for one) anyone could hold for good.
// It is held for milliseconds; a writer gives up after LockBound and the list stays as it was.
constexpr const char* LockFileName = "ONLINE.LCK";
constexpr auto LockBound = std::chrono::seconds(1);
constexpr auto LockPause = std::chrono::milliseconds(5);

std::string LockDirectory(const std::string& directory, FileDescriptor& lock) {
  const std::string lockPath = directory + LockFileName;
  if (!lock.isOpen()) return Failure("cannot open the lock", lockPath);
  const auto giveUp = std::chrono::steady_clock::now() + LockBound;
  while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return Failure("cannot lock", lockPath);
    if (std::chrono::steady_clock::now() >= giveUp)
      return WithoutControlCharacters(lockPath) + " stayed locked for a second: the list is left as it was";
    std::this_thread::sleep_for(LockPause);
  }
  return "";
}

// Changes the file's content under the lock of its directory and puts the result in place.
template <typename Change>
std::string UpdateOnlineFile(const std::string& path, Change change) {
  std::string directory = DirectoryOf(path);
  FileDescriptor lock(OpenPrivateFile(directory + LockFileName, false));
  if (std::string error = LockDirectory(directory, lock); !error.empty()) return error;
  std::string content;
  if (!ReadRecords(path, content)) return Failure("cannot read", path);
  change(content);
  return ReplaceFile(path, content);
}

}  // namespace

OnlineRecordBytes EncodeOnlineRecord(const OnlineRecord& record) {
  OnlineRecordBytes bytes{};
  PutText(bytes, 0, OnlineNameLimit, record.name);
  PutText(bytes, OnlineCityOffset, OnlineCityLimit, record.city);
  return bytes;
}

std::string WriteOnlineRecord(const std::string& path, int line, const OnlineRecord& record) {
  if (line < 1 || line > OnlineRecordLimit) return "line " + std::to_string(line) + " is not from 1 to 997";
  return UpdateOnlineFile(path, [&](std::string& content) {
    size_t offset = static_cast<size_t>(line - 1) * OnlineRecordSize;
    if (content.size() < offset + OnlineRecordSize) content.resize(offset + OnlineRecordSize, '\0');
    OnlineRecordBytes bytes = EncodeOnlineRecord(record);
    std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<long>(offset));
  });
}

std::string WriteOnlineFile(const std::string& path, const std::vector<OnlineRecord>& records) {
  return UpdateOnlineFile(path, [&](std::string& content) {
    content.clear();
    for (const OnlineRecord& record : records) {
      OnlineRecordBytes bytes = EncodeOnlineRecord(record);
      content.append(bytes.begin(), bytes.end());
    }
  });
}

std::string ClearOnlineFile(const std::string& path) {
  return UpdateOnlineFile(path, [](std::string& content) {
    std::fill_n(content.begin(), content.size() / OnlineRecordSize * OnlineRecordSize, '\0');
  });
}
