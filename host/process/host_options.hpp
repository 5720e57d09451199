// SPDX-License-Identifier: MIT
// The host's command line: the long options that configure the host, and every other
// argument, which goes to the door unchanged. Parsing is pure: no file, no terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/online_record.hpp"

struct HostOptions {
  // Ascii: a terminal without ANSI (us-ascii, petscii), which the door cannot serve.
  enum class Charset { Cp437, Utf8, Ascii };
  enum class Name { Real, Alias };  // which of a DOOR32.SYS's names is the caller's
  enum class Keys { AnsiBbs, Xterm, Auto };

  std::string systemDirectory;     // ends with '/'; empty: the current directory
  std::string extensionDirectory;  // ends with '/'; empty: the system directory
  std::optional<int16_t> lines;    // highest line number
  std::optional<int16_t> node;
  std::optional<std::string> user;  // as CallerName keeps it
  std::string wholeUser;            // the same name as WholeName keeps it
  std::optional<uint16_t> level;
  std::optional<int16_t> screenLines;  // kept within 23..25
  bool screenLinesFixed = false;       // by --screen-lines or VELDRIN.INI, not by a drop file
  std::string dropFile;
  std::optional<int> remoteFd;
  bool stdio = false;
  bool telnet = false;
  std::optional<Charset> charset;  // of the remote caller
  std::optional<Keys> keys;        // absent: follows the charset
  // Absent: as the BBS shows names, which the drop file tells (NameConvention).
  std::optional<Name> name;
  std::optional<int32_t> secondsLeft;   // the caller's time, from the drop file
  bool plainTerminal = false;           // the drop file says the caller has no ANSI
  std::vector<std::string> sysopNotes;  // problems a sysop can fix, told on stderr at start
  bool demo = false;
  bool waiting = false;  // only tell, by the exit status, whether a message waits
  bool count = false;    // with waiting: print how many
  bool help = false;
  bool version = false;
  std::vector<std::string> doorArguments;  // without the program name
};

struct HostOptionsResult {
  HostOptions options;
  std::string error;  // one line; non-empty when the command line is refused
};

// Highest line number the host accepts: the lines ONLINE.PRO can hold.
constexpr int16_t HighestLineLimit = OnlineRecordLimit;

// Parses arguments[1 .. count-1]; "--name value" and "--name=value" both work, "--" ends
// the host's options. A word of one dash ("-L") is no door argument and is refused.
HostOptionsResult ParseHostOptions(int count, const char* const* arguments);

// The settings of a door entry kept in a VELDRIN.INI (the text of it) instead of on the
// command line: SystemDir, ExtDir, Lines, Node, ScreenLines, Charset, Keys, Name. Each
// fills only what the command line left open, and Node only without a drop file; a value
// the option would refuse is left out with a note in sysopNotes.
void ApplyIniOptions(const std::string& iniText, HostOptions& options);

// The remote dialect to rewrite: --keys, else cp437 → ANSI-BBS, utf8 → xterm.
HostOptions::Keys EffectiveKeys(const HostOptions& options);

// The text of --help and --version.
std::string HostUsageText();
std::string HostVersionText();
// The project's version number, for example "1.0", for every program's --version.
std::string VersionNumber();

// Removes every byte below 0x20 and 0x7F, so a name can never start a new line of a file
// or act on a terminal.
std::string WithoutControlCharacters(const std::string& text);

// A caller's name as the door tells callers apart by it: the whole text, or "" when it holds a
// control byte (such a name tells nobody; nothing is dropped to make it one).
std::string WholeName(const std::string& text);

// A caller's name as the door takes it from an option, a drop file or the demo: without
// control characters and cut to the 35 characters an ONLINE.PRO name holds, so that it can
// never reach past its place in a message's first line.
std::string CallerName(const std::string& text);

// A directory as the data block holds it: ends with '/'; empty stays empty.
std::string WithTrailingSlash(const std::string& directory);

// Makes a relative directory absolute against `workingDirectory` (which ends with '/'),
// so that it still names the same place after the host changes its working directory.
std::string AbsoluteDirectory(const std::string& directory, const std::string& workingDirectory);
