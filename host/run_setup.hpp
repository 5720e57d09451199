// Everything a run settles before a terminal is touched: the options completed from the
// demo BBS or a drop file, the data block, and the line's working directory.
#pragma once

#include <cstdint>
#include <string>

#include "host/host_options.hpp"
#include "term/host.hpp"

// Completes the options: demo defaults and files, the drop file, absolute directories (so
// that they survive the change of working directory). Returns "" or a one-line error.
std::string CompleteHostOptions(HostOptions& options, const std::string& workingDirectory);

// The data block of a run (pure). Without --lines the highest line is the number of records
// in ONLINE.PRO, at least this node's.
HostDataBlock MakeDataBlock(const HostOptions& options, int onlineRecords);

// The working directory of a line: <system>/VELDRIN/WORK.<line>/, else one of the user's
// own below $TMPDIR. Windows keep their temporary files there, so two lines never share them.
std::string EnterLineDirectory(const std::string& systemDirectory, int16_t line);
