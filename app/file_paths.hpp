// SPDX-License-Identifier: MIT
// The paths of the files the door reads and writes, formed from the host's directories.
// A path is never cut short: one that cannot be formed whole is no path at all, and the
// callers treat it as a missing file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "term/host.hpp"

// "%sVELDRIN.INI" in the extension directory.
std::optional<std::string> SettingsFilePath(const HostDataBlock& data);
// "%sONLINE.PRO" in the system directory.
std::optional<std::string> OnlineFilePath(const HostDataBlock& data);
