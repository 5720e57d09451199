// SPDX-License-Identifier: MIT
#include "host/bbs/synchronet_telegram.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"
#include "host/bbs/synchronet_online.hpp"

namespace {

// Delivers a text to Synchronet users by appending it to the user's message file and then setting
// a flag in the record of each node that user is on. The text goes first, so a flag set here has a
// telegram behind it. TellOnSynchronet chooses the receivers from the message files and the node
// list, and calls SendSynchronetTelegram for each.
constexpr uint16_t NodeMessageWaits = 0x0008;
constexpr size_t NodeMiscOffset = 7;
// Synchronet holds a node's lock for the moment of one write; a lock held longer than this
// is not waited out, and that node is left unflagged (it still shows the telegram at logon).
constexpr int LockTries = 50;
// 50 tries with pauses of 10 ms make about half a second at most for each node.
constexpr long LockPauseNanoseconds = 10'000'000;

std::string Failure(const std::string& what, const std::string& path) {
  return what + " " + WithoutControlCharacters(path) + ": " + std::strerror(errno);
}

bool LockRecord(int descriptor, off_t offset, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = SynchronetNodeRecordSize;
  for (int attempt = 0; attempt < LockTries; ++attempt) {
    if (fcntl(descriptor, F_SETLK, &lock) == 0) return true;
    // Either EACCES or EAGAIN can mean that another process holds the lock; other errors except
    // EINTR would not pass with waiting.
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) return false;
    const timespec pause{0, LockPauseNanoseconds};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// Flags the node at `index` when `user` is on it and nothing is flagged yet, reading the
// record again under the lock, as Synchronet does.
void FlagNode(int descriptor, size_t index, uint16_t user) {
  const off_t offset = static_cast<off_t>(index * SynchronetNodeRecordSize);
  if (!LockRecord(descriptor, offset, F_WRLCK)) return;
  std::string record(SynchronetNodeRecordSize, '\0');
  if (pread(descriptor, record.data(), record.size(), offset) == static_cast<ssize_t>(record.size())) {
    const std::vector<SynchronetNode> nodes = DecodeNodeFile(record);
    if (!nodes.empty() && UserOnNode(nodes[0]) == user && (nodes[0].misc & NodeMessageWaits) == 0) {
      // The other flags are kept: 0x0001 becomes 0x0009, written as the bytes 09 00. Only these
      // two bytes are written, so the rest of the record stays as it is.
      const uint16_t misc = nodes[0].misc | NodeMessageWaits;
      const char bytes[2] = {static_cast<char>(misc & 0xFF), static_cast<char>(misc >> 8)};
      (void)!pwrite(descriptor, bytes, sizeof bytes, offset + static_cast<off_t>(NodeMiscOffset));
    }
  }
  // Reached on each path once the lock is taken, also after a short read.
  LockRecord(descriptor, offset, F_UNLCK);
}

}  // namespace

std::string SendSynchronetTelegram(const std::string& ctrlDirectory, const std::string& dataDirectory,
                                   uint16_t user, const std::string& text) {
  char name[16];
  // User 7 gives "0007.msg"; the largest number, 65535, takes five digits and still fits.
  std::snprintf(name, sizeof name, "%04u.msg", unsigned{user});
  const std::string telegramPath = WithTrailingSlash(dataDirectory) + "msgs/" + name;
  // Never through a symlink, and only onto a regular file: another user may own the folder.
  FileDescriptor telegram(
      open(telegramPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0660));
  if (!telegram.isOpen()) return Failure("cannot open", telegramPath);
  struct stat status {};
  // Checks the descriptor and not the path, so the file judged is the very one written to.
  const bool regular = fstat(telegram.get(), &status) == 0 && S_ISREG(status.st_mode);
  const bool written = regular && WriteAllBytes(telegram.get(), text + "\r\n");
  // Saved because closing the descriptor may change errno before the message is made.
  const int writeError = errno;
  telegram.reset();
  if (!regular) return "cannot write " + WithoutControlCharacters(telegramPath) + ": not a regular file";
  if (!written) {
    errno = writeError;
    return Failure("cannot write", telegramPath);
  }

  const std::string nodePath = WithTrailingSlash(ctrlDirectory) + "node.dab";
  const FileDescriptor nodes(open(nodePath.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // The telegram is already stored by now, so calling again after this error would append it
  // twice.
  if (!nodes.isOpen()) return Failure("cannot open", nodePath);
  std::string bytes;
  if (fstat(nodes.get(), &status) == 0 && S_ISREG(status.st_mode) &&
      ReadAtMost(nodes.get(), HighestLineLimit * SynchronetNodeRecordSize, bytes)) {
    // This copy is read without a lock and only picks candidates; FlagNode decides again under the
    // lock.
    const std::vector<SynchronetNode> decoded = DecodeNodeFile(bytes);
    for (size_t index = 0; index < decoded.size(); ++index) {
      if (UserOnNode(decoded[index]) == user && (decoded[index].misc & NodeMessageWaits) == 0)
        FlagNode(nodes.get(), index, user);
    }
  }
  return "";
}

std::string TellOnSynchronet(const std::string& ctrlDirectory, const std::string& dataDirectory,
                             HostOptions::Name name, const MessageFiles& before, const std::string& sender,
                             int16_t senderLine, const std::string& text) {
  std::string error;
  const std::vector<SynchronetNode> nodes = ReadSynchronetNodes(ctrlDirectory, error);
  if (!error.empty()) return error;
  std::vector<std::string> listed;
  for (const SynchronetNode& node : nodes) {
    const uint16_t user = ListedUserOnNode(node);
    // Entry i belongs to node i + 1, and a free line is "", so `listed` and `nodes` share their
    // indexes.
    listed.push_back(user == 0 ? "" : OnlineRecordOfUser(ReadSynchronetUser(dataDirectory, user), name).name);
  }
  std::string firstError;
  for (int line : LinesToTell(MessagesPlacedSince(before, sender, senderLine, listed), listed, senderLine)) {
    std::string sent = SendSynchronetTelegram(ctrlDirectory, dataDirectory, nodes[line - 1].user, text);
    // Keeps the first error but goes on, so one failed telegram does not cost the other receivers
    // theirs.
    if (firstError.empty()) firstError = sent;
  }
  return firstError;
}
