// SPDX-License-Identifier: MIT
#include "host/process/run_setup.hpp"
#include "base/bbs_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/file_bytes.hpp"
#include "host/bbs/demo_bbs.hpp"
#include "host/bbs/drop_file.hpp"
#include "host/bbs/ini_reader.hpp"

namespace {

constexpr const char* DefaultCallerName = "Sysop";

bool IsSocket(int fd) {
  struct stat status {};
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Why the door cannot write files in `directory`, as the system says it, or "" when it can:
// "the directory D is missing", "D is not a directory", "the directory D cannot be entered:
// Permission denied", "the directory D is not writable: Read-only file system".
std::string DirectoryNote(const std::string& directory) {
  const std::string shown = WithoutControlCharacters(directory);
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) {
    if (errno == ENOENT) return "the directory " + shown + " is missing";
    if (errno == ENOTDIR) return shown + " is not a directory";
    return "the directory " + shown + " cannot be entered: " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) return shown + " is not a directory";
  if (access(directory.c_str(), W_OK | X_OK) != 0)
    return "the directory " + shown + " is not writable: " + std::strerror(errno);
  return "";
}

// The node a BBS gives its doors in the environment (Synchronet: SBBSNNUM).
std::optional<int16_t> NodeFromEnvironment() {
  const char* text = std::getenv("SBBSNNUM");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const long node = std::strtol(text, &end, 10);
  if (*end != '\0' || node < 1 || node > HighestLineLimit) return std::nullopt;
  return static_cast<int16_t>(node);
}

// The places a run directory may go: $TMPDIR when it is an absolute path, then /tmp.
std::vector<std::string> TemporaryDirectories() {
  std::vector<std::string> places;
  const char* temporary = std::getenv("TMPDIR");
  if (temporary != nullptr && temporary[0] == '/') places.push_back(WithTrailingSlash(temporary));
  if (places.empty() || places[0] != "/tmp/") places.push_back("/tmp/");
  return places;
}

// Removes every entry of the directory open at `descriptor` (the windows' files are all plain
// files), through that descriptor: whatever its path names by now is never touched.
void RemoveEntries(int descriptor) {
  FileDescriptor listing(dup(descriptor));
  if (!listing.isOpen()) return;
  DIR* handle = fdopendir(listing.get());
  if (handle == nullptr) return;
  listing.release();  // closedir closes it from here on
  while (dirent* entry = readdir(handle)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") unlinkat(descriptor, entry->d_name, 0);
  }
  closedir(handle);
}

bool SameDirectory(const struct stat& left, const struct stat& right) {
  return left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

}  // namespace

namespace {

// True when nobody but its owner (this user or root) may write the file or directory.
bool OnlyItsOwnerMayWrite(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && (status.st_uid == geteuid() || status.st_uid == 0) &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The keys of a door entry's VELDRIN.INI that point the door at other directories.
bool NamesDirectories(const std::string& text) {
  return !FindIniValue(text, "SystemDir").empty() || !FindIniValue(text, "ExtDir").empty();
}

// The options of a door entry kept in the VELDRIN.INI where the BBS starts the door. One that
// names directories is taken only where nobody else may have put them there.
std::string ApplyStartDirectorySettings(HostOptions& options, const std::string& workingDirectory) {
  const std::string directory = WithTrailingSlash(workingDirectory);
  const std::string path = PathInDirectory(directory, SettingsFileName).value_or("");
  std::string text;
  if (std::string error = ReadSettingsFile(path, text); !error.empty()) return error;
  if (NamesDirectories(text) && !(OnlyItsOwnerMayWrite(path) && OnlyItsOwnerMayWrite(directory))) {
    options.sysopNotes.push_back(
        WithoutControlCharacters(path) +
        " names directories, but others may write it or its directory: it is ignored");
    return "";
  }
  ApplyIniOptions(text, options);
  return "";
}

// A directory the door is pointed at: missing is a note later, anything else unusable ends the run.
std::string UnusableDirectory(const char* what, const std::string& directory) {
  struct stat status {};
  const std::string shown = WithoutControlCharacters(directory);
  const std::string named =
      directory.size() > 1 && directory.back() == '/' ? directory.substr(0, directory.size() - 1) : directory;
  if (stat(named.c_str(), &status) != 0) {
    return errno == ENOENT
               ? ""
               : "cannot look at the " + std::string(what) + " " + shown + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(status.st_mode)) return "the " + std::string(what) + " " + shown + " is no directory";
  if (access(directory.c_str(), X_OK) != 0)
    return "the " + std::string(what) + " " + shown + " may not be entered: " + std::strerror(errno);
  return "";
}

}  // namespace

std::string ReadSettingsFile(const std::string& path, std::string& text) {
  text.clear();
  const std::string shown = WithoutControlCharacters(path);
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? "" : "cannot look at " + shown + ": " + std::strerror(errno);
  }
  if (!S_ISREG(status.st_mode)) return shown + " is no regular file";
  errno = 0;
  if (!ReadRegularFile(path, IniFileLimit, text))
    return "cannot read " + shown + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
  return "";
}

std::string BrokenSetup(const HostOptions& options) {
  const std::string systemDirectory = options.systemDirectory.empty() ? "./" : options.systemDirectory;
  const std::string extensionDirectory =
      options.extensionDirectory.empty() ? systemDirectory : options.extensionDirectory;
  if (std::string error = UnusableDirectory("system directory", systemDirectory); !error.empty())
    return error;
  if (std::string error = UnusableDirectory("extension directory", extensionDirectory); !error.empty())
    return error;
  std::string text;
  return ReadSettingsFile(PathInDirectory(extensionDirectory, SettingsFileName).value_or(""), text);
}

namespace {

// Values of the door's own keys that it does not know, and of the settings that a value
// which is no number turns into 0: each is taken as its rule says, and the sysop is told.
void NoteUnknownValues(const std::string& text, const std::string& shownPath,
                       std::vector<std::string>& notes) {
  const std::string delivery = FindIniValue(text, "Delivery");
  if (!delivery.empty() && strcasecmp(delivery.c_str(), "Line") != 0 &&
      strcasecmp(delivery.c_str(), "Name") != 0)
    notes.push_back(shownPath + " Delivery = " + WithoutControlCharacters(delivery).substr(0, 40) +
                    " is neither Line nor Name: messages go by line");
  for (const char* key : {"Language", "ScrollMode", "UserLevel"}) {
    const std::string value = FindIniValue(text, key);
    const size_t digit = value.find_first_not_of(" \t+-");
    if (!value.empty() &&
        (digit == std::string::npos || !std::isdigit(static_cast<unsigned char>(value[digit]))))
      notes.push_back(shownPath + " " + key + " = " + WithoutControlCharacters(value).substr(0, 40) +
                      " is no number: taken as 0");
  }
}

}  // namespace

std::string CompleteHostOptions(HostOptions& options, const std::string& workingDirectory) {
  if (std::string error = ApplyStartDirectorySettings(options, workingDirectory); !error.empty())
    return error;
  if (options.demo) {
    ApplyDemoDefaults(options);
    options.systemDirectory = AbsoluteDirectory(options.systemDirectory, workingDirectory);
    std::string error = PrepareDemoBbs(options.systemDirectory);
    if (!error.empty()) return error;
  }
  options.screenLinesFixed = options.screenLines.has_value();
  if (!options.dropFile.empty()) {
    DropFileResult read = ReadDropFile(options.dropFile);
    if (!read.error.empty()) return read.error;
    std::string error = MergeDropFile(read.dropFile, IsSocket(read.dropFile.handle), options);
    if (!error.empty()) return error;
  }
  if (!options.node) options.node = NodeFromEnvironment();
  if (options.remoteFd && !IsOpen(*options.remoteFd)) {
    return "--remote-fd " + std::to_string(*options.remoteFd) + " is not an open file descriptor";
  }
  options.systemDirectory = AbsoluteDirectory(options.systemDirectory, workingDirectory);
  options.extensionDirectory = options.extensionDirectory.empty()
                                   ? options.systemDirectory
                                   : AbsoluteDirectory(options.extensionDirectory, workingDirectory);
  return "";
}

std::vector<std::string> SysopNotes(const HostOptions& options, int onlineRecords, IniFiles& settingsFiles) {
  std::vector<std::string> notes = options.sysopNotes;
  const std::string systemDirectory = options.systemDirectory.empty() ? "./" : options.systemDirectory;
  // VELDRIN/ is looked at only in a system directory that is fine: one cause, one note.
  for (const std::string& directory : {systemDirectory, systemDirectory + MessageFolderName}) {
    const std::string note = DirectoryNote(directory);
    if (note.empty()) continue;
    notes.push_back(note);
    break;
  }
  const std::string extensionDirectory =
      options.extensionDirectory.empty() ? systemDirectory : options.extensionDirectory;
  const std::string& settings =
      settingsFiles.text(PathInDirectory(extensionDirectory, SettingsFileName).value_or(""));
  if (const int line = FirstLineThatIsNoSetting(settings); line != 0)
    notes.push_back(WithoutControlCharacters(extensionDirectory) + "VELDRIN.INI line " +
                    std::to_string(line) + " is no \"Key = Value\" setting");
  NoteUnknownValues(settings, WithoutControlCharacters(extensionDirectory) + "VELDRIN.INI", notes);
  if (options.lines && onlineRecords > 0 && *options.lines != onlineRecords)
    notes.push_back("--lines " + std::to_string(*options.lines) + " but ONLINE.PRO holds " +
                    std::to_string(onlineRecords) + " records");
  return notes;
}

HostDataBlock MakeDataBlock(const HostOptions& options, int onlineRecords) {
  HostDataBlock block;
  block.lineNumber = options.node.value_or(1);
  block.systemDirectory = options.systemDirectory;
  block.remoteIndicator = (options.stdio || options.remoteFd) ? 1 : 0;
  block.user.name = CallerName(options.user.value_or(DefaultCallerName));
  block.user.wholeName = options.user ? options.wholeUser : DefaultCallerName;
  block.user.level = options.level.value_or(0);
  block.user.screenLines = std::clamp<int16_t>(options.screenLines.value_or(24), 23, 25);
  int highest =
      std::min(std::max({onlineRecords, static_cast<int>(block.lineNumber), 1}), int{HighestLineLimit});
  block.config.highestLine = options.lines.value_or(static_cast<int16_t>(highest));
  block.config.extensionDirectory =
      options.extensionDirectory.empty() ? options.systemDirectory : options.extensionDirectory;
  return block;
}

RunDirectory::RunDirectory() {
  for (const std::string& place : TemporaryDirectories()) {
    std::string pattern = place + "veldrin-XXXXXX";
    // mkdtemp makes the directory 0700 whatever the umask, under a name nobody could guess.
    if (mkdtemp(pattern.data()) == nullptr) {
      failure += (failure.empty() ? "cannot make a working directory in " : ", nor in ") +
                 WithoutControlCharacters(place) + ": " + std::strerror(errno);
      continue;
    }
    // Held from here on: a place others may write ($TMPDIR without the sticky bit) may see
    // the path renamed and replaced, and the clean-up goes by this descriptor, not the path.
    descriptor.reset(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!descriptor.isOpen() || fchdir(descriptor.get()) != 0) {
      descriptor.reset();
      rmdir(pattern.c_str());
      continue;
    }
    directory = pattern + "/";
    failure.clear();
    return;
  }
  if (failure.empty()) failure = "cannot make a working directory";
}

RunDirectory::~RunDirectory() {
  if (directory.empty()) return;
  if (chdir("/") == 0) {
    RemoveEntries(descriptor.get());
    // The emptied directory goes only while its path still names it.
    struct stat made {};
    struct stat named {};
    if (fstat(descriptor.get(), &made) == 0 && lstat(directory.c_str(), &named) == 0 &&
        SameDirectory(made, named))
      rmdir(directory.c_str());
  }
}
