// SPDX-License-Identifier: MIT
// Who is online under WWIV 5, read from its own files, so that nothing has to keep ONLINE.PRO
// for it (its logoff command does not run when a caller hangs up):
//   data/instance.dat  one 100-byte record per node, node n at n × 100 (record 0 unused; the
//                      file grows as nodes run), little-endian: number i16 @0, user i16 @2
//                      (the user number), flags u16 @4 (0x0001 someone is on, 0x0002 open
//                      to messages, 0x0004 invisible), loc u16 @6; user keeps the last
//                      caller after a hang-up, so only the flag tells that someone is on
//   data/user.lst      one 1,024-byte record per user, user n at n × 1024 (record 0 blank):
//                      name[31] @0 (the alias, in capitals), realname[21] @31, city[31]
//                      @116, each ended by NUL
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/bbs/bbs_user.hpp"
#include "host/bbs/ini_reader.hpp"
#include "host/process/host_options.hpp"

constexpr size_t WwivInstanceRecordSize = 100;
constexpr size_t WwivUserRecordSize = 1024;

struct WwivInstance {
  uint16_t user = 0;  // 0 for none
  uint16_t flags = 0;
  bool operator==(const WwivInstance&) const = default;
};

// ---- the records (pure) -------------------------------------------------------------------

// Every whole node record of instance.dat's bytes, node 1 first.
std::vector<WwivInstance> DecodeInstanceFile(std::string_view bytes);
// The user the list shows on the node, or 0 for a free line: nobody is on it, or the caller
// is invisible, as WWIV's own list of who is online hides them.
uint16_t ListedUserOnInstance(const WwivInstance& instance);
// The fields the list needs of a user.lst record.
BbsUser DecodeWwivUserRecord(std::string_view record);

// ---- the files ----------------------------------------------------------------------------

// The WWIV directory that VELDRIN.INI (its text) names with WwivDir, made absolute against
// the extension directory; "" when it names none.
std::string WwivDirectory(const std::string& settings, const HostOptions& options);

// User `number` of `wwivDirectory`/data/user.lst; empty when it cannot be read.
BbsUser ReadWwivUser(const std::string& wwivDirectory, uint16_t number);

// Every node's record of `wwivDirectory`/data/instance.dat; `error` is set (and nothing
// returned) when it cannot be read.
std::vector<WwivInstance> ReadWwivInstances(const std::string& wwivDirectory, std::string& error);

// One record per node of instance.dat, from the users of user.lst; a node whose user cannot
// be read shows nobody.
std::vector<OnlineRecord> ReadWwivOnline(const std::string& wwivDirectory, HostOptions::Name name,
                                         std::string& error);

// When VELDRIN.INI in the extension directory names WWIV's directory (WwivDir), replaces the
// system directory's ONLINE.PRO with who is online on WWIV's nodes now, named as WWIV shows
// them unless --name says otherwise. Returns "" (also when the key is absent) or a one-line
// error for the log.
std::string RefreshOnlineFromWwiv(const HostOptions& options, IniFiles& settings);
