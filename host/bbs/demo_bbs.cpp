// SPDX-License-Identifier: MIT
#include "host/bbs/demo_bbs.hpp"
#include "base/bbs_files.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "host/bbs/online_file.hpp"

namespace {

// Sizes DemoCallers and is also the line count that ApplyDemoDefaults gives, so the two cannot
// disagree.
constexpr int16_t DemoLines = 8;

// Line k of the sample BBS is entry k - 1; an empty name is a free line.
const std::array<OnlineRecord, DemoLines> DemoCallers{{
    {"Sysop", "Demo Central"},
    {"Ann Walker", "Springfield"},
    {"", ""},
    {"Boris Keller", "Hamburg"},
    {"Cleo Martin", "Lyon"},
    {"", ""},
    {"Dan O'Neill", "Cork"},
    {"", ""},
}};

// The UserLevel of 10 lies below the level 100 that ApplyDemoDefaults sets, so the demo's caller
// may write messages.
constexpr const char* DemoSettings =
    "; Veldrin settings\r\n"
    "; Language: 1 English, 2 German\r\n"
    "Language = 1\r\n"
    "; ScrollMode: 1 screens open with a wipe, 0 with a plain clear\r\n"
    "ScrollMode = 1\r\n"
    "; UserLevel: the lowest access level that may write messages\r\n"
    "UserLevel = 10\r\n";

// Pairs of lines: a word as typed, then what it becomes.
constexpr const char* DemoReplacements =
    "teh\r\nthe\r\n"
    "recieve\r\nreceive\r\n"
    "brb\r\nbe right back\r\n"
    "imho\r\nin my humble opinion\r\n"
    "thx\r\nthanks\r\n";

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// An existing entry is no error, so a later run gets past this step. mkdir makes only the last
// part of the path; its parents must be there.
std::string MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return "";
  return "cannot create " + path + ": " + std::strerror(errno);
}

std::string WriteIfMissing(const std::string& path, const char* content) {
  if (Exists(path)) return "";
  std::ofstream file(path, std::ios::binary);
  file << content;
  // A failed open shows here as well, because the stream stays in its failed state through the
  // write.
  return file ? "" : "cannot write " + path;
}

std::string WriteOnlineIfMissing(const std::string& path) {
  if (Exists(path)) return "";
  for (int line = DemoLines; line >= 1; --line) {
    std::string error = WriteOnlineRecord(path, line, DemoCallers[static_cast<size_t>(line - 1)]);
    if (!error.empty()) return error;
  }
  return "";
}

}  // namespace

// The system directory comes first because the message folder lies inside it. Each later step runs
// only while there is no error, so the first failure is the one returned.
std::string PrepareDemoBbs(const std::string& directory) {
  for (const std::string& folder : {directory, directory + MessageFolderName}) {
    std::string error = MakeDirectory(folder);
    if (!error.empty()) return error;
  }
  std::string error = WriteOnlineIfMissing(directory + OnlineFileName);
  if (error.empty()) error = WriteIfMissing(directory + SettingsFileName, DemoSettings);
  if (error.empty()) error = WriteIfMissing(directory + ReplacementListName, DemoReplacements);
  return error;
}

// Fills only what is still open, so values set before the call win.
void ApplyDemoDefaults(HostOptions& options) {
  if (options.systemDirectory.empty()) options.systemDirectory = DemoDirectory;
  if (!options.lines) options.lines = DemoLines;
  if (!options.node) options.node = 1;
  // Both forms of the name are set together, so they stand for the same caller.
  if (!options.user) options.user = options.wholeUser = DemoCallers[0].name;
  if (!options.level) options.level = 100;
}
