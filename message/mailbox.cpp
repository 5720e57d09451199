// SPDX-License-Identifier: MIT
#include "message/mailbox.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "base/bbs_files.hpp"
#include "base/cp437_case.hpp"
#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"
#include "base/online_record.hpp"
#include "message/exchange_calls.hpp"
#include "message/exchange_lock.hpp"
#include "message/message_store.hpp"

namespace {

void (*stepHook)() = nullptr;

// Marks the point between two system calls, where a test may end the process.
void Step() {
  if (stepHook != nullptr) stepHook();
}

constexpr mode_t FolderMode = 0770;
constexpr mode_t MailboxFileMode = 0660;
const char* const TmpFolder = "tmp";
const char* const NewFolder = "new";
const char* const ClaimFolder = "cur";
// Between a message's name and its reader's process in a claim's name; no message name has it.
constexpr char ClaimSeparator = ',';

// ---- descriptors and folders ----------------------------------------------------------------

// A folder below `parent`, never through a symlink; made first when `make` is set.
int OpenFolder(int parent, const char* name, bool make) {
  Step();
  if (make) return MakeAndOpenFolder(parent, name, FolderMode);
  return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

struct MailboxFolders {
  FileDescriptor box, tmp, fresh, claims;
};

// The mailbox's folders; false when there is no mailbox (or, with `make`, none can be made).
bool OpenMailbox(const std::string& systemDirectory, const std::string& callerName, bool make,
                 MailboxFolders& folders) {
  std::optional<std::string> box = MailboxFolderName(callerName);
  std::optional<std::string> messages = PathInDirectory(systemDirectory, MessageFolderName);
  if (!box || !messages) return false;
  Step();
  FileDescriptor messageFolder(::open(messages->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (messageFolder.get() < 0) return false;
  box->pop_back();  // the trailing '/'
  folders.box.reset(OpenFolder(messageFolder.get(), box->c_str(), make));
  if (folders.box.get() < 0) return false;
  folders.tmp.reset(OpenFolder(folders.box.get(), TmpFolder, make));
  folders.fresh.reset(OpenFolder(folders.box.get(), NewFolder, make));
  folders.claims.reset(OpenFolder(folders.box.get(), ClaimFolder, make));
  return folders.tmp.get() >= 0 && folders.fresh.get() >= 0 && folders.claims.get() >= 0;
}

// The names in a folder, without "." and "..", sorted.
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  Step();
  FileDescriptor copy(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!copy.isOpen()) return names;
  DIR* listing = fdopendir(copy.get());
  if (listing == nullptr) return names;
  copy.release();  // closedir closes it from here on
  Step();
  while (const dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  Step();
  closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

// ---- names ----------------------------------------------------------------------------------

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "localhost";
  std::string kept;
  for (const char* character = name; *character != '\0'; ++character) {
    // Only what is safe in a file name, and never the claim separator.
    if (std::isalnum(static_cast<unsigned char>(*character)) || *character == '-' || *character == '.')
      kept += *character;
  }
  return kept.empty() ? "localhost" : kept;
}

// The start of a delivery's name, its time: "<seconds>.<nanoseconds>.", both of fixed width,
// so that the names sort as their times do.
std::string DeliveryTime(const timespec& moment) {
  char time[48];
  std::snprintf(time, sizeof time, "%012lld.%09ld.", static_cast<long long>(moment.tv_sec), moment.tv_nsec);
  return time;
}

// "<seconds>.<nanoseconds>.<unique>.<host>": sorts by time, and no other delivery on any
// machine makes the same.
std::string DeliveryName() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return DeliveryTime(now) + UniqueSuffix() + "." + HostName();
}

// A claim's name: the message's, then the claiming process and its machine.
std::string ClaimName(const std::string& name) {
  return name + ClaimSeparator + std::to_string(getpid()) + ClaimSeparator + HostName();
}

// The message's name of a claim and whether its reader is gone; false for no claim name.
bool AbandonedClaim(int claims, const std::string& claim, std::string& name) {
  size_t first = claim.find(ClaimSeparator);
  size_t second = first == std::string::npos ? first : claim.find(ClaimSeparator, first + 1);
  if (second == std::string::npos) return false;
  name = claim.substr(0, first);
  const std::string process = claim.substr(first + 1, second - first - 1);
  if (claim.substr(second + 1) == HostName()) {
    const long pid = std::strtol(process.c_str(), nullptr, 10);
    Step();
    return pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  }
  struct stat status = {};
  Step();
  return fstatat(claims, claim.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         time(nullptr) - status.st_ctime > MailboxLeftoverSeconds;
}

// Puts back what readers that died had claimed; only one of several readers doing this at
// once moves each claim.
void RecoverAbandonedClaims(const MailboxFolders& folders) {
  for (const std::string& claim : NamesIn(folders.claims.get())) {
    std::string name;
    if (!AbandonedClaim(folders.claims.get(), claim, name)) continue;
    Step();
    RenameIntoPlace(folders.claims.get(), claim, folders.fresh.get(), name);
  }
}

// ---- delivery -------------------------------------------------------------------------------

// The UniqueSuffix in a delivery's private name "<seconds>.<nanoseconds>.<unique>.<host>".
std::string UniquePartOf(const std::string& name) {
  const size_t first = name.find('.');
  const size_t second = first == std::string::npos ? first : name.find('.', first + 1);
  const size_t third = second == std::string::npos ? second : name.find('.', second + 1);
  return third == std::string::npos ? "" : name.substr(second + 1, third - second - 1);
}

// What a delivery left in tmp/ when it died or its server failed it (a create reported failed
// that made the file, and its removal failed too): at once where it was a process of this
// machine that is gone, else once it is a day old.
void SweepLeftovers(int tmp) {
  const time_t now = time(nullptr);
  for (const std::string& name : NamesIn(tmp)) {
    struct stat status = {};
    Step();
    if (fstatat(tmp, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (now - status.st_mtime <= MailboxLeftoverSeconds && !LeftByDeadProcess(UniquePartOf(name))) continue;
    Step();
    RemoveFile(tmp, name);
  }
}

// Whether another message of `size` bytes may wait beside those in new/ and cur/.
bool HasRoomFor(const MailboxFolders& folders, size_t size) {
  size_t count = 0;
  size_t bytes = size;
  for (int folder : {folders.fresh.get(), folders.claims.get()}) {
    for (const std::string& name : NamesIn(folder)) {
      struct stat status = {};
      Step();
      if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      ++count;
      bytes += static_cast<size_t>(status.st_size);
    }
  }
  return count < MailboxMessageLimit && bytes <= MailboxByteLimit;
}

bool WriteWhole(int tmp, const std::string& name, const std::string& bytes) {
  Step();
  FileDescriptor file(CreatePrivateFile(tmp, name, MailboxFileMode));
  if (file.get() < 0) return false;
  Step();
  if (!WriteAllBytes(file.get(), bytes)) return false;
  Step();
  if (fsync(file.get()) != 0) return false;
  Step();
  return file.close();
}

// ---- reading --------------------------------------------------------------------------------

enum class MessageRead {
  Read,
  NoMessage,  // something else than a regular file: a symlink, a folder, a FIFO
  Failed,     // the server failed the open or the read (out of reach for a moment, say)
};

// Up to `limit` bytes of a message file in `folder`.
MessageRead ReadMessageFile(int folder, const std::string& name, size_t limit, std::string& bytes) {
  Step();
  FileDescriptor file(OpenToRead(folder, name));
  if (file.get() < 0) return errno == ELOOP || errno == ENXIO ? MessageRead::NoMessage : MessageRead::Failed;
  struct stat status = {};
  Step();
  if (fstat(file.get(), &status) != 0) return MessageRead::Failed;
  if (!S_ISREG(status.st_mode)) return MessageRead::NoMessage;
  Step();
  return ReadAtMost(file.get(), limit, bytes) ? MessageRead::Read : MessageRead::Failed;
}

}  // namespace

std::optional<std::string> MailboxFolderName(const std::string& callerName) {
  if (callerName.empty() || callerName.size() >= OnlineNameLimit) return std::nullopt;
  std::string folder = "MAILBOX.";
  for (char character : FoldCp437Case(callerName)) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", byte);
    folder += hex;
  }
  return folder + "/";
}

Delivery DeliverToMailbox(const std::string& systemDirectory, const std::string& recipient,
                          const std::string& bytes) {
  MailboxFolders folders;
  if (!OpenMailbox(systemDirectory, recipient, true, folders)) return Delivery::Failed;
  SweepLeftovers(folders.tmp.get());
  if (!HasRoomFor(folders, bytes.size())) return Delivery::Full;
  const std::string name = DeliveryName();
  bool delivered = WriteWhole(folders.tmp.get(), name, bytes);
  if (delivered) {
    Step();
    delivered = RenameIntoPlace(folders.tmp.get(), name, folders.fresh.get(), name);
  }
  if (!delivered) {
    Step();
    RemoveFile(folders.tmp.get(), name);
    return Delivery::Failed;
  }
  Step();
  fsync(folders.fresh.get());  // the rename itself survives a crash; failing here loses nothing
  return Delivery::Delivered;
}

size_t CountMailbox(const std::string& systemDirectory, const std::string& callerName) {
  MailboxFolders folders;
  if (!OpenMailbox(systemDirectory, callerName, false, folders)) return 0;
  Step();
  RevalidateDirectory(folders.fresh.get());
  size_t count = NamesIn(folders.fresh.get()).size();
  for (const std::string& claim : NamesIn(folders.claims.get())) {
    std::string name;
    if (AbandonedClaim(folders.claims.get(), claim, name)) ++count;
  }
  return count;
}

std::vector<std::string> MailboxMessagesSince(const std::string& systemDirectory,
                                              const std::string& callerName, const timespec& since,
                                              size_t headBytes) {
  std::vector<std::string> heads;
  MailboxFolders folders;
  if (!OpenMailbox(systemDirectory, callerName, false, folders)) return heads;
  const std::string earliest = DeliveryTime(since);
  for (const std::string& name : NamesIn(folders.fresh.get())) {
    if (name.compare(0, earliest.size(), earliest) < 0) continue;
    std::string head;
    if (ReadMessageFile(folders.fresh.get(), name, headBytes, head) == MessageRead::Read)
      heads.push_back(std::move(head));
  }
  return heads;
}

// ---- the claimed message --------------------------------------------------------------------

ClaimedMessage::~ClaimedMessage() {
  const ExchangeWaitsInDestructor waits;
  putBack();
  if (!unremoved.empty()) removeUnremoved(std::chrono::steady_clock::now() + SharingViolationBound);
}

void ClaimedMessage::removeUnremoved(std::optional<std::chrono::steady_clock::time_point> giveUp) {
  std::erase_if(unremoved, [&](const Unremoved& shown) {
    Step();
    return giveUp ? RemovePrivateFile(shown.folder.get(), shown.name, *giveUp)
                  : RemoveFile(shown.folder.get(), shown.name);
  });
}

bool ClaimedMessage::claimOldest(const std::string& systemDirectory, const std::string& callerName) {
  putBack();
  removeUnremoved(std::nullopt);
  newFolder.reset();
  claimFolder.reset();
  MailboxFolders folders;
  if (!OpenMailbox(systemDirectory, callerName, false, folders)) return false;
  RecoverAbandonedClaims(folders);
  Step();
  RevalidateDirectory(folders.fresh.get());
  for (const std::string& waiting : NamesIn(folders.fresh.get())) {
    const std::string claim = ClaimName(waiting);
    Step();
    if (!ClaimUnderPrivateName(folders.fresh.get(), waiting, folders.claims.get(), claim)) continue;
    name = waiting;
    claimName = claim;
    claimed = true;
    content.clear();
    const MessageRead read =
        ReadMessageFile(folders.claims.get(), claim, WaitingMessage::MaximumBytes, content);
    newFolder = std::move(folders.fresh);
    claimFolder = std::move(folders.claims);
    if (read == MessageRead::Failed) {
      putBack();  // nothing of it is shown, and nothing removes it
      return false;
    }
    isReadable = read == MessageRead::Read;
    return true;
  }
  return false;
}

void ClaimedMessage::remove() {
  if (!claimed) return;
  Step();
  if (!RemoveFile(claimFolder.get(), claimName)) {
    if (errno != EISDIR) {
      unremoved.push_back({std::move(claimFolder), claimName});
    } else {
      // A directory planted in new/ is no message; an empty one goes as well, any other back.
      Step();
      if (!RemoveEmptyFolder(claimFolder.get(), claimName)) return putBack();
    }
  }
  claimed = false;
}

void ClaimedMessage::putBack() {
  if (!claimed) return;
  Step();
  RenameIntoPlace(claimFolder.get(), claimName, newFolder.get(), name);
  claimed = false;
}

void SetMailboxStepHook(void (*hook)()) { stepHook = hook; }
