// SPDX-License-Identifier: MIT
#include "host/bbs/wwiv_online.hpp"

#include <cerrno>
#include <cstring>

#include "base/bbs_files.hpp"
#include "base/file_bytes.hpp"
#include "host/bbs/online_file.hpp"

namespace {

// Turns WWIV's node and user files into the list of who is online. ReadWwivInstances gives one
// entry per node, ListedUserOnInstance decides whether its user is shown, and ReadWwivUser fetches
// that user's names and city. RefreshOnlineFromWwiv runs the whole path and writes the result to
// the online file. Position carries meaning throughout: entry i belongs to node i + 1, so free
// nodes are kept as empty entries.
constexpr size_t InstanceUserOffset = 2;
constexpr size_t InstanceFlagsOffset = 4;
constexpr uint16_t InstanceOnline = 0x0001;
constexpr uint16_t InstanceInvisible = 0x0004;

struct UserField {
  size_t offset;
  size_t size;
};
constexpr UserField UserName{0, 31};
constexpr UserField UserRealName{31, 21};
constexpr UserField UserCity{116, 31};

std::string FieldOf(std::string_view record, UserField field) {
  // substr throws when it starts past the end, so a short or empty record gives "" here; one cut
  // inside the field gives what is left of it.
  if (record.size() < field.offset) return "";
  std::string_view text = record.substr(field.offset, field.size);
  // Without a NUL, find returns npos and the whole field is taken.
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace

// ---- the records --------------------------------------------------------------------------

std::vector<WwivInstance> DecodeInstanceFile(std::string_view bytes) {
  std::vector<WwivInstance> instances;
  // Starts past record 0 and drops a partial last record: 250 bytes give node 1 alone, from bytes
  // 100 to 199.
  for (size_t offset = WwivInstanceRecordSize; offset + WwivInstanceRecordSize <= bytes.size();
       offset += WwivInstanceRecordSize) {
    const auto word = [&](size_t at) {
      // Low byte first: 0x34 0x12 gives 0x1234. The casts to uint8_t keep a byte above 0x7F from
      // being sign-extended over the other half.
      return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset + at]) |
                                   static_cast<uint8_t>(bytes[offset + at + 1]) << 8);
    };
    const uint16_t user = word(InstanceUserOffset);
    // The user number is signed: below 0 is nobody.
    instances.push_back({static_cast<uint16_t>(user >= 0x8000 ? 0 : user), word(InstanceFlagsOffset)});
  }
  return instances;
}

uint16_t ListedUserOnInstance(const WwivInstance& instance) {
  const bool on = (instance.flags & InstanceOnline) != 0 && (instance.flags & InstanceInvisible) == 0;
  return on ? instance.user : 0;
}

BbsUser DecodeWwivUserRecord(std::string_view record) {
  return {FieldOf(record, UserName), FieldOf(record, UserRealName), FieldOf(record, UserCity)};
}

// ---- the files ----------------------------------------------------------------------------

std::string WwivDirectory(const std::string& settings, const HostOptions& options) {
  const std::string value = FindIniValue(settings, "WwivDir");
  // An empty value is returned before it is made absolute, because RefreshOnlineFromWwiv takes ""
  // to mean that there is nothing to do.
  return value.empty() ? value : WithTrailingSlash(AbsoluteDirectory(value, options.extensionDirectory));
}

BbsUser ReadWwivUser(const std::string& wwivDirectory, uint16_t number) {
  return DecodeWwivUserRecord(ReadRecordAt(WithTrailingSlash(wwivDirectory) + "data/user.lst",
                                           number * WwivUserRecordSize, WwivUserRecordSize));
}

std::vector<WwivInstance> ReadWwivInstances(const std::string& wwivDirectory, std::string& error) {
  const std::string path = WithTrailingSlash(wwivDirectory) + "data/instance.dat";
  std::string bytes;
  // Cleared so that a failure which sets no errno is not reported with the reason of an earlier
  // call.
  errno = 0;
  // The limit has one record more than the highest line, for the unused record 0.
  if (!ReadRegularFile(path, (HighestLineLimit + size_t{1}) * WwivInstanceRecordSize, bytes)) {
    error = "cannot read " + WithoutControlCharacters(path) +
            (errno ? std::string(": ") + std::strerror(errno) : "");
    return {};
  }
  return DecodeInstanceFile(bytes);
}

std::vector<OnlineRecord> ReadWwivOnline(const std::string& wwivDirectory, HostOptions::Name name,
                                         std::string& error) {
  std::vector<OnlineRecord> records;
  // After a read error the loop has no nodes and the result is empty, just as for a file without
  // nodes; only `error` tells them apart.
  for (const WwivInstance& instance : ReadWwivInstances(wwivDirectory, error)) {
    const uint16_t user = ListedUserOnInstance(instance);
    records.push_back(user == 0 ? OnlineRecord{}
                                : OnlineRecordOfUser(ReadWwivUser(wwivDirectory, user), name));
  }
  return records;
}

std::string RefreshOnlineFromWwiv(const HostOptions& options, IniFiles& settingsFiles) {
  const std::string wwiv = WwivDirectory(
      settingsFiles.text(PathInDirectory(options.extensionDirectory, SettingsFileName).value_or("")),
      options);
  if (wwiv.empty()) return "";
  std::string error;
  std::vector<OnlineRecord> records =
      ReadWwivOnline(wwiv, options.name.value_or(HostOptions::Name::Alias), error);
  // Returns before the write, so a failed read leaves the existing online file as it was.
  if (!error.empty()) return error;
  return WriteOnlineFile(PathInDirectory(options.systemDirectory, OnlineFileName).value_or(""), records);
}
