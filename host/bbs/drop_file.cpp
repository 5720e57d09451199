// SPDX-License-Identifier: MIT
#include "host/bbs/drop_file.hpp"
#include "host/line/utf8_input.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "base/file_bytes.hpp"

namespace {

// A file of exactly this size is still accepted; ReadDropFile refuses one byte more.
constexpr size_t LargestDropFile = size_t{64} * 1024;  // the real ones are a few hundred bytes

// ---- lines and fields -------------------------------------------------------------------

std::string LowerCaseAscii(std::string text) {
  // The unsigned char parameter keeps bytes above 0x7F from reaching tolower as negative values,
  // for which its behaviour is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Strips spaces and tabs only; text made of nothing else becomes "".
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Splits at LF; a CR before it belongs to the line break.
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty lines in the middle are kept, because the parsers find fields by line number. A final LF
  // adds no extra line: "a\n\nb\n" gives "a", "" and "b".
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Trimmed(line));
    start = end + 1;
  }
  return lines;
}

// The whole text must be a decimal number, with an optional sign: "-1" gives -1, while "12a", "-"
// and "" give nothing. Twelve characters always fit a 64-bit long, so no overflow check follows.
std::optional<long> Number(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

// The port of a DOOR.SYS first line such as "COM1:" (any letter case, colon optional).
std::optional<long> ComPort(const std::string& line) {
  // Four characters guarantee at least one after "com", so digits.back() below is valid. "COM:"
  // gets that far and is then refused for having no digits.
  if (line.size() < 4 || LowerCaseAscii(line.substr(0, 3)) != "com") return std::nullopt;
  std::string digits = line.substr(3);
  if (digits.back() == ':') digits.pop_back();
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::nullopt;
  }
  return Number(digits);
}

// Text files hold no NUL; control characters elsewhere are dropped from the fields.
bool HasBinaryBytes(const std::string& content) { return content.find('\0') != std::string::npos; }

// The 1-based line `number`, or "" beyond the end.
const std::string& Line(const std::vector<std::string>& lines, size_t number) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::string none;
  return number <= lines.size() ? lines[number - 1] : none;
}

// ---- the fields both formats share ------------------------------------------------------

std::string ReadNode(const std::string& text, int16_t& node) {
  // On an error the node is left untouched. The range check comes before the cast, so the value is
  // not cut to 16 bits unseen.
  auto value = Number(text);
  if (!value || *value < 1 || *value > HighestLineLimit)
    return "the node '" + WithoutControlCharacters(text) + "' is not a line from 1 to " +
           std::to_string(HighestLineLimit);
  node = static_cast<int16_t>(*value);
  return "";
}

std::string ReadLevel(const std::string& text, uint16_t& level) {
  auto value = Number(text);
  if (!value || *value < 0)
    return "the security level '" + WithoutControlCharacters(text) + "' is not a number";
  // Capped rather than wrapped: 70000 becomes 65535, not 4464.
  level = static_cast<uint16_t>(std::min(*value, 65535L));
  return "";
}

// The real name, else the alias, both ways the door keeps a name.
std::string ReadName(const std::string& realName, const std::string& alias, DropFile& file) {
  // The alias steps in only when the real name's field is empty; the error below depends on what
  // CallerName leaves of the chosen text.
  const std::string name = TypedTextAsCp437(realName.empty() ? alias : realName);
  file.name = CallerName(name);
  file.wholeName = WholeName(name);
  return file.name.empty() ? "the caller's name is empty" : "";
}

// The reverse preference of ReadName: the alias first, the real name when the alias field is
// empty. It reports no error of its own.
void ReadAlias(const std::string& realName, const std::string& alias, DropFile& file) {
  const std::string name = TypedTextAsCp437(alias.empty() ? realName : alias);
  file.alias = CallerName(name);
  file.wholeAlias = WholeName(name);
}

// A time left of `text` units of `unitSeconds` each; absent unless a number. A time of 0 or
// less is a caller whose time is up, never one without a limit.
std::optional<int32_t> SecondsLeft(const std::string& text, long unitSeconds) {
  auto value = Number(text);
  if (!value) return std::nullopt;
  // Clamped before the multiplication, so the largest result, 1000000 minutes or 60000000 seconds,
  // fits 32 bits. A value of -5 becomes 0.
  return static_cast<int32_t>(std::clamp(*value, 0L, 1000000L) * unitSeconds);
}

// The BBS a DOOR32.SYS's line 4 names ("Synchronet BBS for Linux Version 3.22", "WWIV 5.9.0").
DropFile::Software SoftwareNamed(const std::string& line) {
  const std::string name = LowerCaseAscii(line);
  if (name.starts_with("synchronet")) return DropFile::Software::Synchronet;
  if (name.starts_with("wwiv")) return DropFile::Software::Wwiv;
  return DropFile::Software::Other;
}

// ---- the two formats --------------------------------------------------------------------

DropFileResult ParseDoor32(const std::vector<std::string>& lines) {
  DropFileResult result;
  DropFile& file = result.dropFile;
  file.kind = DropFile::Kind::Door32;
  // This check is what lets the code below index up to lines[10] directly. Index n holds line n +
  // 1 of the file.
  if (lines.size() < 11) {
    result.error = "DOOR32.SYS has " + std::to_string(lines.size()) + " lines, 11 are needed";
    return result;
  }
  auto commType = Number(lines[0]);
  auto handle = Number(lines[1]);
  if (!commType || *commType < 0 || *commType > 5) {
    result.error =
        "DOOR32.SYS comm type '" + WithoutControlCharacters(lines[0]) + "' is not a number from 0 to 5";
  } else if (!handle || *handle < -1 || *handle > 1048576) {
    result.error = "DOOR32.SYS handle '" + WithoutControlCharacters(lines[1]) + "' is not a number";
  } else {
    file.commType = static_cast<int>(*commType);
    file.handle = static_cast<int>(*handle);
    // The three required fields are read until one fails. The fields after them are filled even
    // then, so a caller must look at the error before using the drop file.
    result.error = ReadLevel(lines[7], file.level);
    if (result.error.empty()) result.error = ReadNode(lines[10], file.node);
    if (result.error.empty()) result.error = ReadName(lines[5], lines[6], file);
    if (!result.error.empty()) result.error = "DOOR32.SYS: " + result.error;
    file.software = SoftwareNamed(lines[3]);
    ReadAlias(lines[5], lines[6], file);
    // Compares the fields as the file gives them, without regard to ASCII letter case.
    // NameConvention relies on this for Synchronet; two empty fields do not count as equal.
    file.aliasIsRealName = !lines[5].empty() && LowerCaseAscii(lines[5]) == LowerCaseAscii(lines[6]);
    // The same line counts seconds for WWIV and minutes for the others: "30" gives 30 seconds
    // there and 1800 elsewhere. The software must therefore be known first.
    file.secondsLeft = SecondsLeft(lines[8], file.software == DropFile::Software::Wwiv ? 1 : 60);
    // Only a number equal to 0 turns ANSI off; an empty or unreadable line compares unequal to 0
    // and leaves it on.
    file.ansi = Number(lines[9]) != 0L;
  }
  return result;
}

DropFileResult ParseDoorSys(const std::vector<std::string>& lines) {
  DropFileResult result;
  DropFile& file = result.dropFile;
  file.kind = DropFile::Kind::DoorSys;
  if (lines.size() < 15) {
    result.error = "DOOR.SYS has " + std::to_string(lines.size()) + " lines, at least 15 are needed";
    return result;
  }
  // "COM0:" is a local login; any other port a caller whom the BBS bridges to the door.
  file.commType = ComPort(lines[0]) == 0L ? 0 : 1;
  file.handle = -1;
  result.error = ReadNode(lines[3], file.node);
  if (result.error.empty()) result.error = ReadLevel(lines[14], file.level);
  if (result.error.empty()) result.error = ReadName(lines[9], Line(lines, 36), file);
  if (!result.error.empty()) {
    result.error = "DOOR.SYS: " + result.error;
    return result;
  }
  ReadAlias(lines[9], Line(lines, 36), file);
  // The seconds are the finer of the two; where they give no time, the minutes do.
  const std::optional<int32_t> seconds = SecondsLeft(Line(lines, 18), 1);
  const std::optional<int32_t> minutes = SecondsLeft(Line(lines, 19), 60);
  // Seconds of "0" with minutes of "15" give 900. When both are 0 the result is 0, a caller whose
  // time is up, and it is absent only when neither is a number.
  file.secondsLeft = seconds && *seconds > 0 ? seconds : minutes ? minutes : seconds;
  auto pageLength = Number(Line(lines, 21));
  // A missing, zero or negative length leaves screenLines unset; otherwise 50 becomes 25 and 10
  // becomes 23.
  if (pageLength && *pageLength > 0)
    file.screenLines = static_cast<int16_t>(std::clamp(*pageLength, 23L, 25L));
  return result;
}

// ---- files ------------------------------------------------------------------------------

// The entry of `directory` whose name equals `name` but for letter case, or "".
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  // The unique_ptr closes the directory on every return. An empty name stands for the current
  // directory, as ResolvePath passes for a path without a slash.
  std::unique_ptr<DIR, int (*)(DIR*)> handle(opendir(directory.empty() ? "." : directory.c_str()), closedir);
  if (!handle) return "";
  std::string wanted = LowerCaseAscii(name);
  while (dirent* entry = readdir(handle.get())) {
    if (LowerCaseAscii(entry->d_name) == wanted) return entry->d_name;
  }
  return "";
}

bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// The file that `path` names, allowing for letter case; "" when there is none.
std::string ResolvePath(const std::string& path) {
  if (IsDirectory(path)) {
    std::string directory = WithTrailingSlash(path);
    // DOOR32.SYS is looked for first, so it wins in a directory that holds both.
    for (const char* name : {"DOOR32.SYS", "DOOR.SYS"}) {
      std::string found = FindIgnoringCase(directory, name);
      if (!found.empty()) return directory + found;
    }
    return "";
  }
  // An exact match wins over one that differs in letter case. The search below covers only the
  // last part of the path; the directories before it must match exactly.
  if (Exists(path)) return path;
  size_t slash = path.rfind('/');
  // The slash stays with the directory, so "bbs/door.sys" splits into "bbs/" and "door.sys", and
  // joining the found name needs no separator.
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string found = FindIgnoringCase(directory, path.substr(slash == std::string::npos ? 0 : slash + 1));
  return found.empty() ? "" : directory + found;
}

}  // namespace

DropFileResult ParseDropFile(const std::string& content) {
  if (content.empty()) return {{}, "the drop file is empty"};
  if (HasBinaryBytes(content)) return {{}, "the drop file holds binary bytes"};
  // A DOS end-of-file mark ends the text.
  std::vector<std::string> lines = SplitLines(content.substr(0, content.find('\x1A')));
  if (lines.empty()) return {{}, "the drop file is empty"};
  // The first line decides the format, not the file's name: "COM1:" means DOOR.SYS and a bare
  // number such as "2" means DOOR32.SYS.
  if (ComPort(lines[0])) return ParseDoorSys(lines);
  if (Number(lines[0])) return ParseDoor32(lines);
  return {{}, "the drop file is neither DOOR32.SYS nor DOOR.SYS"};
}

DropFileResult ReadDropFile(const std::string& path) {
  std::string shown = WithoutControlCharacters(path);
  std::string resolved = ResolvePath(path);
  if (resolved.empty()) return {{}, "cannot find the drop file " + shown};
  // Never through a symlink, and never a FIFO or a device that could hold the run.
  errno = 0;
  std::string content;
  // One byte more than the limit is asked for, so that a file over it can be told from one that
  // just fills it.
  if (!ReadRegularFile(resolved, LargestDropFile + 1, content)) {
    // These three codes are reported as a file of the wrong kind, where the system's own text
    // would say little; other errors keep that text.
    const bool plain = errno != EINVAL && errno != ELOOP && errno != EISDIR;
    return {
        {},
        "cannot read the drop file " + shown + ": " + (plain ? std::strerror(errno) : "not a regular file")};
  }
  if (content.size() > LargestDropFile) return {{}, shown + ": too large for a drop file"};
  DropFileResult result = ParseDropFile(content);
  if (!result.error.empty()) result.error = shown + ": " + result.error;
  return result;
}

// No value means the software implies no convention, and MergeDropFile then leaves the name option
// unset.
std::optional<HostOptions::Name> NameConvention(const DropFile& dropFile) {
  switch (dropFile.software) {
    case DropFile::Software::Synchronet:
      return dropFile.aliasIsRealName ? HostOptions::Name::Real : HostOptions::Name::Alias;
    case DropFile::Software::Wwiv:
      return HostOptions::Name::Alias;
    case DropFile::Software::Other:
      break;
  }
  return std::nullopt;
}

// Options already set win over the drop file's values. Call it only with a result whose error is
// empty, since a failed parse may have filled some fields only.
std::string MergeDropFile(const DropFile& dropFile, bool handleIsSocket, HostOptions& options) {
  if (!options.node) options.node = dropFile.node;
  // Must come before the user is chosen, because the convention decides which of the two names is
  // taken.
  if (!options.name) options.name = NameConvention(dropFile);
  if (!options.user) {
    // An unset name option compares unequal to Alias, so the real name is used.
    const bool alias = options.name == HostOptions::Name::Alias;
    options.user = alias ? dropFile.alias : dropFile.name;
    options.wholeUser = alias ? dropFile.wholeAlias : dropFile.wholeName;
  }
  if (!options.level) options.level = dropFile.level;
  if (!options.screenLines && dropFile.screenLines) options.screenLines = dropFile.screenLines;
  if (!options.secondsLeft) options.secondsLeft = dropFile.secondsLeft;
  // Either side can ask for a plain terminal; a drop file that allows ANSI does not undo the
  // option.
  options.plainTerminal = options.plainTerminal || !dropFile.ansi;
  // A connection already chosen is kept, and the drop file's comm type and handle are then
  // ignored.
  if (options.stdio || options.remoteFd) return "";
  if (dropFile.kind == DropFile::Kind::DoorSys) {
    // A "COM0:" login sets neither stdio nor a remote handle here; every other first line means
    // stdio.
    options.stdio = dropFile.commType != 0;
  } else if (handleIsSocket && dropFile.handle > 0) {
    options.remoteFd = dropFile.handle;
    // WWIV is treated as telnet whatever its comm type says. For the rest only comm type 2 turns
    // the option on, and nothing here turns it off.
    options.telnet =
        options.telnet || dropFile.commType == 2 || dropFile.software == DropFile::Software::Wwiv;
  } else if (dropFile.commType == 2) {
    return "DOOR32.SYS names a telnet connection, but its handle " + std::to_string(dropFile.handle) +
           " is no open socket here (a stdio door needs --stdio)";
  } else {
    // Reached when the handle is not usable as a socket and the comm type is not telnet, so the
    // door talks over standard input and output.
    options.stdio = true;
  }
  return "";
}
