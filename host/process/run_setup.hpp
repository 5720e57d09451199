// SPDX-License-Identifier: MIT
// Everything a run settles before a terminal is touched: the options completed from the
// demo BBS or a drop file, the data block, and the line's working directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/file_descriptor.hpp"
#include "host/bbs/ini_reader.hpp"
#include "host/process/host_options.hpp"
#include "term/host.hpp"

// Completes the options: demo defaults and files, the drop file, absolute directories (so
// that they survive the change of working directory). Returns "" or a one-line error.
std::string CompleteHostOptions(HostOptions& options, const std::string& workingDirectory);

// Reads a settings file: "" when it is read or missing, else a one-line error: a file that is
// there but is no regular file or cannot be read is a broken set-up, never one without settings.
std::string ReadSettingsFile(const std::string& path, std::string& text);

// A set-up the door must not run in, as a one-line error, else "": a system or extension
// directory that is no directory or may not be entered, a VELDRIN.INI there that cannot be read.
std::string BrokenSetup(const HostOptions& options);

// Problems a sysop can fix and the run survives, one line each: a system directory or
// VELDRIN/ directory that is missing or not writable, a VELDRIN.INI line that is no
// setting, --lines against the records of ONLINE.PRO; the notes the options gathered first.
std::vector<std::string> SysopNotes(const HostOptions& options, int onlineRecords, IniFiles& settings);

// The data block of a run (pure). Without --lines the highest line is the number of records
// in ONLINE.PRO, at least this node's.
HostDataBlock MakeDataBlock(const HostOptions& options, int onlineRecords);

// The working directory of one run, where the windows keep their temporary files: a fresh
// directory with a random name below $TMPDIR (else /tmp), mode 0700, on the machine's own
// disk. Nobody else can have made it beforehand or look into it, and two runs never share
// one. The process works in it while the owner lives; the destructor leaves it and removes
// it with whatever is still inside, through a descriptor taken when it was made.
class RunDirectory {
 public:
  RunDirectory();
  ~RunDirectory();
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  // "" once the process works in the directory, else a one-line error.
  const std::string& error() const { return failure; }
  const std::string& path() const { return directory; }

 private:
  std::string directory;      // empty when none was made
  FileDescriptor descriptor;  // of the directory made, for its clean-up
  std::string failure;
};
