// SPDX-License-Identifier: MIT
// The drop files that BBS software writes for a door: DOOR32.SYS (11 lines: comm type,
// handle, baud, BBS name, user record, real name, alias, level, minutes left (WWIV writes
// seconds there), emulation, node) and DOOR.SYS (node on line 4, name 10, level 15, seconds left 18, minutes
// left 19, page length 21, alias 36). Names in UTF-8 are taken as CP437, as typed text is. The format is told
// by the content, not by the file name; lines end in CR LF or LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/process/host_options.hpp"

struct DropFile {
  enum class Kind { Door32, DoorSys };
  // The BBS that wrote a DOOR32.SYS, by the name on its line 4; each has its own ways.
  enum class Software { Other, Synchronet, Wwiv };
  Kind kind = Kind::Door32;
  Software software = Software::Other;
  int16_t node = 1;
  std::string name;                    // the real name, else the alias; as CallerName keeps it
  std::string alias;                   // the alias, else the real name; the same rule
  bool aliasIsRealName = false;        // DOOR32.SYS: line 7 repeats the real name
  std::string wholeName, wholeAlias;   // the same as WholeName keeps them
  std::optional<int32_t> secondsLeft;  // the caller's time (0: up already); absent when not given
  bool ansi = true;                    // DOOR32.SYS emulation 0 is plain ASCII
  uint16_t level = 0;
  std::optional<int16_t> screenLines;  // DOOR.SYS page length, kept within 23..25
  // DOOR32.SYS only: 0 local, 1 serial, 2 telnet; the handle of the connection.
  int commType = 0;
  int handle = -1;
};

struct DropFileResult {
  DropFile dropFile;
  std::string error;  // one line; non-empty when the file is refused
};

// Reads a drop file's text (pure).
DropFileResult ParseDropFile(const std::string& content);

// Reads the drop file at `path`. When no file has exactly that name, a file in the same
// directory whose name differs only in letter case is taken; a directory is searched for
// DOOR32.SYS, then DOOR.SYS, in any letter case.
DropFileResult ReadDropFile(const std::string& path);

// Which names the BBS shows, unless --name says: Synchronet puts on line 7 the alias, or the
// real name where the sysop turned that on for the program; WWIV shows aliases; any other
// BBS is taken by its real names.
std::optional<HostOptions::Name> NameConvention(const DropFile& dropFile);

// Fills the options that the command line left open from the drop file: the command
// line wins. A DOOR32.SYS also names the connection, which `handleIsSocket` judges: a
// socket handle becomes --remote-fd (with telnet for comm type 2, and under WWIV, which
// writes 0 for its telnet callers too), anything else --stdio; but a telnet handle that is
// no socket is refused unless --stdio or --remote-fd is given. Returns "" or a one-line error.
std::string MergeDropFile(const DropFile& dropFile, bool handleIsSocket, HostOptions& options);
