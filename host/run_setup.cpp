/*
 * Settles the options, derives the data block from them and moves the process into a directory for
 * its line. CompleteHostOptions belongs before the other two: relative directories would point
 * elsewhere once EnterLineDirectory has changed the working directory. Failures come back as text,
 * and an empty string means success.
 */
#include "host/run_setup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "host/demo_bbs.hpp"
#include "host/drop_file.hpp"

namespace {

constexpr const char* DefaultCallerName = "Sysop";

bool IsSocket(int fd) {
  struct stat status {};
  return fd >= 0 && fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

bool MakeDirectory(const std::string& path, mode_t mode) {
  // EEXIST is also what a plain file of that name gives; the chdir that follows in
  // EnterLineDirectory then fails.
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

// A directory of our own that nobody else can have prepared for us.
bool IsOwnDirectory(const std::string& path) {
  // lstat does not follow a symbolic link, so a link to a directory is refused. Write permission
  // for group or others is refused too: 0755 passes, 0775 does not.
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == getuid() &&
         (status.st_mode & 0022) == 0;
}

}  // namespace

std::string CompleteHostOptions(HostOptions& options, const std::string& workingDirectory) {
  if (options.demo) {
    ApplyDemoDefaults(options);
    // Needed ahead of the general step below, because the demo files are prepared in this
    // directory first.
    options.systemDirectory = AbsoluteDirectory(options.systemDirectory, workingDirectory);
    std::string error = PrepareDemoBbs(options.systemDirectory);
    if (!error.empty()) return error;
  }
  if (!options.dropFile.empty()) {
    DropFileResult read = ReadDropFile(options.dropFile);
    if (!read.error.empty()) return read.error;
    MergeDropFile(read.dropFile, IsSocket(read.dropFile.handle), options);
  }
  // Comes after the drop file is merged, so it tests the descriptor the run will really use.
  if (options.remoteFd && !IsOpen(*options.remoteFd)) {
    return "--remote-fd " + std::to_string(*options.remoteFd) + " is not an open file descriptor";
  }
  options.systemDirectory = AbsoluteDirectory(options.systemDirectory, workingDirectory);
  // Relies on the system directory being absolute by now, since an empty extension directory
  // copies it.
  options.extensionDirectory = options.extensionDirectory.empty()
                                   ? options.systemDirectory
                                   : AbsoluteDirectory(options.extensionDirectory, workingDirectory);
  return "";
}

HostDataBlock MakeDataBlock(const HostOptions& options, int onlineRecords) {
  HostDataBlock block;
  block.lineNumber = options.node.value_or(1);
  block.systemDirectory = options.systemDirectory;
  block.remoteIndicator = (options.stdio || options.remoteFd) ? 1 : 0;
  block.user.name = WithoutControlCharacters(options.user.value_or(DefaultCallerName));
  block.user.level = options.level.value_or(0);
  // A caller's 50 lines become 25, and 10 become 23.
  block.user.screenLines = std::clamp<int16_t>(options.screenLines.value_or(24), 23, 25);
  // With 3 records and node 7 the maximum is 7; with no records and node 1 it is 1. The limit is
  // applied before the narrowing to int16_t below.
  int highest =
      std::min(std::max({onlineRecords, static_cast<int>(block.lineNumber), 1}), int{HighestLineLimit});
  block.config.highestLine = options.lines.value_or(static_cast<int16_t>(highest));
  block.config.extensionDirectory =
      options.extensionDirectory.empty() ? options.systemDirectory : options.extensionDirectory;
  return block;
}

std::string EnterLineDirectory(const std::string& systemDirectory, int16_t line) {
  std::string messages = systemDirectory + "VELDRIN/";
  std::string own = messages + "WORK." + std::to_string(line) + "/";
  // The sysop makes VELDRIN/; the door never creates it, so a missing one still fails saves.
  struct stat status {};
  bool messagesExist = stat(messages.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (messagesExist && MakeDirectory(own, 0755) && chdir(own.c_str()) == 0) return "";
  const char* temporary = std::getenv("TMPDIR");
  std::string fallback = std::string(temporary != nullptr && *temporary == '/' ? temporary : "/tmp") +
                         "/veldrin-" + std::to_string(getuid()) + "-line" + std::to_string(line);
  // The name is predictable and an existing directory is accepted, so ownership is checked before
  // the process enters it.
  if (MakeDirectory(fallback, 0700) && IsOwnDirectory(fallback) && chdir(fallback.c_str()) == 0) return "";
  return "cannot make a working directory in " + own + " or " + fallback;
}
