// SPDX-License-Identifier: MIT
// WWIV's records on any bytes: the first byte splits the input into instance.dat bytes and one
// user.lst record; instance.dat gives one node per whole record after the unused first one
// and a user only on a node flagged online and visible, and no user.lst field reaches past its
// place or its NUL.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "host/bbs/wwiv_online.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view instanceBytes = bytes.substr(0, std::min<size_t>(data[0] * size_t{8}, bytes.size()));
  const std::string_view userRecord = bytes.substr(instanceBytes.size());

  const std::vector<WwivInstance> instances = DecodeInstanceFile(instanceBytes);
  const size_t records = instanceBytes.size() / WwivInstanceRecordSize;
  if (instances.size() != (records == 0 ? 0 : records - 1)) FuzzFailure("not one node per whole record");
  for (const WwivInstance& instance : instances) {
    if (ListedUserOnInstance(instance) != 0 && (instance.flags & 0x0005) != 0x0001)
      FuzzFailure("a user listed on a node not online or invisible");
    if (instance.user >= 0x8000) FuzzFailure("a negative user number taken");
  }
  const BbsUser user = DecodeWwivUserRecord(userRecord);
  if (user.alias.size() > 31 || user.realName.size() > 21 || user.location.size() > 31)
    FuzzFailure("a field longer than its place");
  for (const std::string* field : {&user.alias, &user.realName, &user.location}) {
    if (field->find('\0') != std::string::npos) FuzzFailure("a field past its NUL");
  }
  return 0;
}
