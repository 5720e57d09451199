// SPDX-License-Identifier: MIT
// Who is online under Synchronet, read from its own files, so that nothing has to keep
// ONLINE.PRO for it (its logoff event does not run when a caller hangs up):
//   ctrl/node.dab       one 15-byte record per node, node n at (n - 1) × 15, little-endian:
//                       status u8 @0, useron u16 @3 (the user number), misc u16 @7 (flags,
//                       0x0001 anonymous, 0x0008 a telegram waits); someone is on the node
//                       only while the status is 3 (in use) or 4 (quiet), since useron keeps
//                       the last caller after a logoff
//   data/user/name.dat  27 bytes per user, user n at (n - 1) × 27: the alias, 25 bytes
//                       padded with 0x03, then CR LF
//   data/user/user.tab  1000 bytes per user, user n at (n - 1) × 1000: tab-separated fields
//                       (1 the alias, 2 the real name, 9 the location), padded with tabs
//                       and ended by LF
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/bbs/bbs_user.hpp"
#include "host/bbs/ini_reader.hpp"
#include "host/bbs/online_file.hpp"
#include "host/process/host_options.hpp"

constexpr size_t SynchronetNodeRecordSize = 15;
constexpr size_t SynchronetNameRecordSize = 27;
constexpr size_t SynchronetUserRecordSize = 1000;

struct SynchronetNode {
  uint8_t status = 0;
  uint16_t user = 0;  // useron: 0 for none
  uint16_t misc = 0;
  bool operator==(const SynchronetNode&) const = default;
};

// ---- the records (pure) -------------------------------------------------------------------

// Every whole node record of node.dab's bytes, node 1 first.
std::vector<SynchronetNode> DecodeNodeFile(std::string_view bytes);
// The user the node's caller is, or 0 when nobody is on it.
uint16_t UserOnNode(const SynchronetNode& node);
// The user the list shows on the node, or 0 for a free line: as Synchronet's own list shows
// it to callers, a quiet node is waiting for a call and an anonymous one names nobody.
uint16_t ListedUserOnNode(const SynchronetNode& node);
// The alias of a name.dat record.
std::string DecodeNameRecord(std::string_view record);
// The fields the list needs of a user.tab record.
BbsUser DecodeUserRecord(std::string_view record);

// ---- the files ----------------------------------------------------------------------------

// Every node's record of `ctrlDirectory`/node.dab; `error` is set (and nothing returned) when
// it cannot be read.
std::vector<SynchronetNode> ReadSynchronetNodes(const std::string& ctrlDirectory, std::string& error);

// User `number` of `dataDirectory`/user/, the alias from name.dat; empty when unreadable.
BbsUser ReadSynchronetUser(const std::string& dataDirectory, uint16_t number);

// One record per node of `ctrlDirectory`/node.dab, from the users in `dataDirectory`/user/;
// a node whose user cannot be read shows nobody. `error` is set (and nothing returned) when
// node.dab cannot be read.
std::vector<OnlineRecord> ReadSynchronetOnline(const std::string& ctrlDirectory,
                                               const std::string& dataDirectory, HostOptions::Name name,
                                               std::string& error);

// The ctrl and data directories that VELDRIN.INI (its text) names with SbbsCtrl and SbbsData,
// made absolute against the extension directory: both empty when it names none, and then
// `error` says so when it names only one.
struct SynchronetDirectories {
  std::string ctrl;
  std::string data;
  std::string error;
};
SynchronetDirectories SynchronetDirectoriesOf(const std::string& settings, const HostOptions& options);

// When VELDRIN.INI in the extension directory names Synchronet's directories (SbbsCtrl and
// SbbsData), replaces the system directory's ONLINE.PRO with who is online on Synchronet's
// nodes now. Returns "" (also when the keys are absent) or a one-line error for the log.
std::string RefreshOnlineFromSynchronet(const HostOptions& options, IniFiles& settings);
