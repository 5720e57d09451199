// SPDX-License-Identifier: MIT
// The sample BBS of --demo: a system directory with eight lines, callers online on four of
// them, the VELDRIN message directory, a VELDRIN.INI and a small VELDRIN.LST, so that a new
// user sees the whole door at once. The caller of the demo is the sysop on line 1.
#pragma once

#include <string>

#include "host/process/host_options.hpp"

// Where the demo lives unless --system-dir says otherwise: .demo/ in the current directory.
constexpr const char* DemoDirectory = ".demo/";

// Creates whatever of the sample BBS is missing in `directory` (which ends with '/');
// files already there are kept, so a user's changes survive. Returns "" or a one-line error.
std::string PrepareDemoBbs(const std::string& directory);

// The demo's system directory, line count, node, caller and level where options left them open.
void ApplyDemoDefaults(HostOptions& options);
