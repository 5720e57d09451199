// SPDX-License-Identifier: MIT
#include "host/bbs/synchronet_online.hpp"
#include "base/bbs_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_bytes.hpp"
#include "host/bbs/ini_reader.hpp"

namespace {

// Turns Synchronet's fixed-size records into the online list. RefreshOnlineFromSynchronet takes
// the two directories from the settings, has ReadSynchronetOnline decode the node table and look
// up each listed user, and then writes the whole list at once. A record's position is its line
// number throughout, so free nodes keep an empty record.
constexpr uint8_t NodeInUse = 3;
constexpr uint8_t NodeQuiet = 4;  // in use, hidden from the other nodes' who-is-online
constexpr size_t NodeUserOffset = 3;
constexpr size_t NodeMiscOffset = 7;
constexpr uint16_t NodeAnonymous = 0x0001;
constexpr size_t AliasLength = 25;
constexpr char NamePadding = '\x03';
constexpr size_t UserAliasField = 1;
constexpr size_t UserRealNameField = 2;
constexpr size_t UserLocationField = 9;
// VELDRIN.INI is a handful of lines; more than this is not a settings file.

std::string_view Field(std::string_view record, size_t wanted) {
  // `wanted` counts from 0: in "7\tAnn\tAnn Lee", field 1 skips one tab and gives "Ann". A record
  // with too few tabs gives an empty field.
  for (size_t index = 0; index < wanted; ++index) {
    const size_t tab = record.find('\t');
    if (tab == std::string_view::npos) return {};
    record.remove_prefix(tab + 1);
  }
  return record.substr(0, record.find_first_of("\t\r\n"));
}

// ---- reading the files --------------------------------------------------------------------

std::string SettingOf(const std::string& settings, std::string_view key, const HostOptions& options) {
  // An empty value is returned untouched, because SynchronetDirectoriesOf tells an unset key by
  // its emptiness.
  const std::string value = FindIniValue(settings, key);
  return value.empty() ? value : AbsoluteDirectory(value, options.extensionDirectory);
}

}  // namespace

// ---- the records --------------------------------------------------------------------------

std::vector<SynchronetNode> DecodeNodeFile(std::string_view bytes) {
  std::vector<SynchronetNode> nodes;
  // A partial record at the end is dropped: 40 bytes give two nodes, and the last 10 bytes are
  // ignored.
  for (size_t offset = 0; offset + SynchronetNodeRecordSize <= bytes.size();
       offset += SynchronetNodeRecordSize) {
    // The cast matters where char is signed: a low byte of 0xFF would widen to -1 and overwrite
    // the high byte in the OR. The bytes 0x2C 0x01 make 300.
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[offset + at]); };
    const auto word = [&](size_t at) { return static_cast<uint16_t>(byte(at) | byte(at + 1) << 8); };
    nodes.push_back({byte(0), word(NodeUserOffset), word(NodeMiscOffset)});
  }
  return nodes;
}

// A quiet caller counts here, so a telegram can still flag that node, although ListedUserOnNode
// hides it.
uint16_t UserOnNode(const SynchronetNode& node) {
  return (node.status == NodeInUse || node.status == NodeQuiet) ? node.user : 0;
}

uint16_t ListedUserOnNode(const SynchronetNode& node) {
  return (node.status == NodeInUse && (node.misc & NodeAnonymous) == 0) ? node.user : 0;
}

std::string DecodeNameRecord(std::string_view record) {
  // An alias of the full 25 characters has no padding, so this cut is what keeps the CR LF out.
  record = record.substr(0, AliasLength);
  // An array with its size, because a view made from a plain string literal would stop at the NUL
  // and search for the padding byte alone.
  constexpr char Ends[] = {NamePadding, '\0'};
  return std::string(record.substr(0, record.find_first_of(std::string_view(Ends, sizeof Ends))));
}

BbsUser DecodeUserRecord(std::string_view record) {
  return {std::string(Field(record, UserAliasField)), std::string(Field(record, UserRealNameField)),
          std::string(Field(record, UserLocationField))};
}

// ---- the files ----------------------------------------------------------------------------

std::vector<SynchronetNode> ReadSynchronetNodes(const std::string& ctrlDirectory, std::string& error) {
  const std::string nodePath = WithTrailingSlash(ctrlDirectory) + "node.dab";
  std::string nodeBytes;
  // Cleared so that a failure which sets no errno is reported without a stale reason from an
  // earlier call.
  errno = 0;
  if (!ReadRegularFile(nodePath, HighestLineLimit * SynchronetNodeRecordSize, nodeBytes)) {
    error = "cannot read " + WithoutControlCharacters(nodePath) +
            (errno ? std::string(": ") + std::strerror(errno) : "");
    return {};
  }
  return DecodeNodeFile(nodeBytes);
}

BbsUser ReadSynchronetUser(const std::string& dataDirectory, uint16_t number) {
  const std::string userDirectory = WithTrailingSlash(dataDirectory) + "user/";
  // `number` must be at least 1, as 0 would wrap round to a huge index. User 3 has index 2, which
  // is byte 2000 of user.tab and byte 54 of name.dat.
  const size_t index = number - size_t{1};
  BbsUser user = DecodeUserRecord(
      ReadRecordAt(userDirectory + "user.tab", index * SynchronetUserRecordSize, SynchronetUserRecordSize));
  std::string alias = DecodeNameRecord(
      ReadRecordAt(userDirectory + "name.dat", index * SynchronetNameRecordSize, SynchronetNameRecordSize));
  // The alias from user.tab stays when name.dat gives none.
  if (!alias.empty()) user.alias = alias;
  return user;
}

std::vector<OnlineRecord> ReadSynchronetOnline(const std::string& ctrlDirectory,
                                               const std::string& dataDirectory, HostOptions::Name name,
                                               std::string& error) {
  std::vector<OnlineRecord> records;
  for (const SynchronetNode& node : ReadSynchronetNodes(ctrlDirectory, error)) {
    const uint16_t user = ListedUserOnNode(node);
    // One record is added for each node, free or not; leaving one out would move all later callers
    // to the wrong line.
    records.push_back(user == 0 ? OnlineRecord{}
                                : OnlineRecordOfUser(ReadSynchronetUser(dataDirectory, user), name));
  }
  return records;
}

SynchronetDirectories SynchronetDirectoriesOf(const std::string& settings, const HostOptions& options) {
  SynchronetDirectories directories{SettingOf(settings, "SbbsCtrl", options),
                                    SettingOf(settings, "SbbsData", options), ""};
  // True just when one of the two is set. Both are then emptied, so a caller needs to test only
  // `ctrl`.
  if (directories.ctrl.empty() != directories.data.empty()) {
    directories = {"", "", "VELDRIN.INI names only one of SbbsCtrl and SbbsData"};
  }
  return directories;
}

std::string RefreshOnlineFromSynchronet(const HostOptions& options, IniFiles& settingsFiles) {
  const SynchronetDirectories sbbs = SynchronetDirectoriesOf(
      settingsFiles.text(PathInDirectory(options.extensionDirectory, SettingsFileName).value_or("")),
      options);
  // With neither key set the error is "" and the refresh quietly does nothing.
  if (sbbs.ctrl.empty()) return sbbs.error;
  std::string error;
  std::vector<OnlineRecord> records =
      ReadSynchronetOnline(sbbs.ctrl, sbbs.data, options.name.value_or(HostOptions::Name::Alias), error);
  // Returning before the write leaves ONLINE.PRO as it was when node.dab cannot be read, instead
  // of emptying the list.
  if (!error.empty()) return error;
  return WriteOnlineFile(PathInDirectory(options.systemDirectory, OnlineFileName).value_or(""), records);
}
