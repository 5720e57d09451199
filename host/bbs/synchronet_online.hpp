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

struct SynchronetUser {
  std::string alias;
  std::string realName;
  std::string location;
  bool operator==(const SynchronetUser&) const = default;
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
SynchronetUser DecodeUserRecord(std::string_view record);
// The caller as the online list shows them: the alias (the real name when there is none), or
// with Name::Real the real name (the alias when there is none), as the drop file's caller
// is named; the location as the city.
OnlineRecord OnlineRecordOfUser(const SynchronetUser& user, HostOptions::Name name);

// ---- the files ----------------------------------------------------------------------------

// One record per node of `ctrlDirectory`/node.dab, from the users in `dataDirectory`/user/;
// a node whose user cannot be read shows nobody. `error` is set (and nothing returned) when
// node.dab cannot be read.
std::vector<OnlineRecord> ReadSynchronetOnline(const std::string& ctrlDirectory,
                                               const std::string& dataDirectory, HostOptions::Name name,
                                               std::string& error);

// When VELDRIN.INI in the extension directory names Synchronet's directories (SbbsCtrl and
// SbbsData), replaces the system directory's ONLINE.PRO with who is online on Synchronet's
// nodes now. Returns "" (also when the keys are absent) or a one-line error for the log.
std::string RefreshOnlineFromSynchronet(const HostOptions& options, IniFiles& settings);
