// SPDX-License-Identifier: MIT
#include "base/file_bytes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "base/file_descriptor.hpp"

// Opens files without following a final symlink or waiting on a FIFO, and moves bytes over raw
// descriptors in loops that absorb short transfers and interrupted calls. The two openers keep a
// new descriptor in a FileDescriptor until the checks have passed and only then release it, so a
// refusal closes it. The readers that take a path go through OpenRegularFile and then ReadAtMost,
// which appends, so they hand it an empty string.
int OpenRegularFile(const std::string& path) {
  // O_NONBLOCK so that a FIFO planted in the file's place cannot hold the open; a regular
  // file then reads as it always does, so the flag is cleared again.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.isOpen()) return -1;
  struct stat status {};
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    // Closed before errno is set, because close() may change errno.
    file.reset();
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;  // a reason to name in an error text
    return -1;
  }
  int flags = fcntl(file.get(), F_GETFL);
  if (flags >= 0) fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  return file.release();
}

int OpenPrivateFile(const std::string& path, bool mustBeNew) {
  int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (mustBeNew ? O_EXCL : 0);
  FileDescriptor file(::open(path.c_str(), flags, 0600));
  if (!file.isOpen()) return -1;
  struct stat status {};
  // Emptied only once it is known to be a regular file: truncating a device is not harmless.
  if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(file.get(), 0) != 0) return -1;
  int kept = fcntl(file.get(), F_GETFL);
  if (kept >= 0) fcntl(file.get(), F_SETFL, kept & ~O_NONBLOCK);
  return file.release();
}

FILE* StreamOver(int descriptor, const char* mode) {
  FileDescriptor file(descriptor);
  if (!file.isOpen()) return nullptr;
  FILE* stream = fdopen(file.get(), mode);
  // From here fclose() closes the descriptor, so it must not be closed here as well; without a
  // stream the destructor closes it.
  if (stream != nullptr) file.release();
  return stream;
}

bool ReadAtMost(int descriptor, size_t maxBytes, std::string& content) {
  char block[4096];
  size_t taken = 0;
  while (taken < maxBytes) {
    // Never asks for more than is left of the limit: with `maxBytes` 5000 the first read asks for
    // 4096 bytes and, if it gets them, the next for 904.
    size_t wanted = maxBytes - taken < sizeof block ? maxBytes - taken : sizeof block;
    ssize_t result = ::read(descriptor, block, wanted);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) return false;
    if (result == 0) break;
    content.append(block, static_cast<size_t>(result));
    taken += static_cast<size_t>(result);
  }
  return true;
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content) {
  content.clear();
  const FileDescriptor file(OpenRegularFile(path));
  if (!file.isOpen()) return false;
  const bool read = ReadAtMost(file.get(), maxBytes, content);
  // Blocks read before the error have already been appended.
  if (!read) content.clear();
  return read;
}

bool WriteAllBytes(int descriptor, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only a part: if 4096 of 10000 bytes go out, the next call starts at byte
    // 4096 with 5904 left.
    ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

std::string ReadRecordAt(const std::string& path, size_t offset, size_t size) {
  std::string record;
  const FileDescriptor file(OpenRegularFile(path));
  if (!file.isOpen()) return record;
  // Seeking past the end succeeds, so a record that is missing or cut short shows only in the
  // number of bytes read.
  if (lseek(file.get(), static_cast<off_t>(offset), SEEK_SET) < 0 || !ReadAtMost(file.get(), size, record) ||
      record.size() != size) {
    record.clear();
  }
  return record;
}

bool WriteNowOrNever(int descriptor, const std::string& bytes) {
  if (bytes.size() > PIPE_BUF) return false;
  pollfd ready = {descriptor, POLLOUT, 0};
  // With a timeout of 0 poll() reports the present state at once; a poll that fails counts as not
  // ready.
  if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
  ssize_t written = 0;
  do {
    written = ::write(descriptor, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(bytes.size());
}
