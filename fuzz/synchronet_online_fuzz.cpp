// SPDX-License-Identifier: MIT
// Synchronet's records on any bytes: the first byte splits the input into node.dab bytes and
// one user.tab record; node.dab gives one node per whole record and a user only on a node in
// use, the name.dat alias stays within its 25 bytes, and no field reaches past a tab or a line
// end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "host/bbs/synchronet_online.hpp"

namespace {

bool HoldsSeparator(const std::string& field) { return field.find_first_of("\t\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view nodeBytes = bytes.substr(0, std::min<size_t>(data[0] * size_t{4}, bytes.size()));
  const std::string_view userRecord = bytes.substr(nodeBytes.size());

  const std::vector<SynchronetNode> nodes = DecodeNodeFile(nodeBytes);
  if (nodes.size() != nodeBytes.size() / SynchronetNodeRecordSize)
    FuzzFailure("not one node per whole record");
  for (const SynchronetNode& node : nodes) {
    if (UserOnNode(node) != 0 && node.status != 3 && node.status != 4)
      FuzzFailure("a user on a node not in use");
  }
  if (DecodeNameRecord(userRecord).size() > 25) FuzzFailure("an alias longer than its field");
  const BbsUser user = DecodeUserRecord(userRecord);
  if (HoldsSeparator(user.alias) || HoldsSeparator(user.realName) || HoldsSeparator(user.location))
    FuzzFailure("a field past its separator");
  const OnlineRecord shown = OnlineRecordOfUser(user, HostOptions::Name::Real);
  if (shown.name != user.realName && shown.name != user.alias) FuzzFailure("a name from no field");
  return 0;
}
