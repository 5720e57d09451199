// SPDX-License-Identifier: MIT
// A caller as a BBS's own user file knows them, and the name the online list shows for them.
#pragma once

#include <string>

#include "base/online_record.hpp"
#include "host/process/host_options.hpp"

struct BbsUser {
  std::string alias;
  std::string realName;
  std::string location;
  bool operator==(const BbsUser&) const = default;
};

// The caller as the online list shows them: the alias (the real name when there is none), or
// with Name::Real the real name (the alias when there is none), as the drop file's caller
// is named; the location as the city.
OnlineRecord OnlineRecordOfUser(const BbsUser& user, HostOptions::Name name);
