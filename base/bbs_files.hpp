// SPDX-License-Identifier: MIT
// The files the door shares with the BBS and the other lines, by the names they have there
// (in capitals, as DOS kept them), and their paths. A path is never cut short: a directory text
// holding a NUL byte would end the path there for every file service, so it forms no path.
#pragma once

#include <optional>
#include <string>

// In the system directory: who is online on every line, and the folder of the messages.
inline constexpr char OnlineFileName[] = "ONLINE.PRO";
inline constexpr char MessageFolderName[] = "VELDRIN/";
// In the extension directory (and in a door entry's start directory): the settings, and the
// word replacement list.
inline constexpr char SettingsFileName[] = "VELDRIN.INI";
inline constexpr char ReplacementListName[] = "VELDRIN.LST";

// `directory` (ending with '/', or empty for the current one) followed by `name`; nothing
// when the directory text holds a NUL byte.
std::optional<std::string> PathInDirectory(const std::string& directory, const char* name);
