// SPDX-License-Identifier: MIT
#include "host/bbs/bbs_user.hpp"

// Name::Real and an unset alias option take the same path; the result is nameless only when both
// names are empty.
OnlineRecord OnlineRecordOfUser(const BbsUser& user, HostOptions::Name name) {
  const bool alias = name == HostOptions::Name::Alias;
  const std::string& first = alias ? user.alias : user.realName;
  const std::string& second = alias ? user.realName : user.alias;
  return {first.empty() ? second : first, user.location};
}
