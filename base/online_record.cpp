// SPDX-License-Identifier: MIT
#include "base/online_record.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"

namespace {

// Turns 64-byte records into a name and a city, for one line or for the whole file. Both routes
// read the bytes with a limit, cut out a record with RecordAt and pass it to DecodeOnlineRecord,
// which ends each text at its first NUL or at the end of its range. A read of the whole file also
// keeps the error or the count of leftover bytes, from which problem() makes its text.
std::string TextUpToTerminator(OnlineRecordBytes::const_iterator begin,
                               OnlineRecordBytes::const_iterator end) {
  return std::string(begin, std::find(begin, end, '\0'));
}

// The caller makes sure that a whole record lies at `offset`, since copy_n checks no bounds.
OnlineRecordBytes RecordAt(const std::string& content, size_t offset) {
  OnlineRecordBytes bytes{};
  std::copy_n(content.begin() + static_cast<long>(offset), OnlineRecordSize, bytes.begin());
  return bytes;
}

}  // namespace

OnlineRecord DecodeOnlineRecord(const OnlineRecordBytes& bytes) {
  return {TextUpToTerminator(bytes.begin(), bytes.begin() + OnlineNameLimit),
          TextUpToTerminator(bytes.begin() + OnlineCityOffset, bytes.end())};
}

std::optional<OnlineRecord> ReadOnlineRecordOf(const std::string& path, int line) {
  if (line < 1) return std::nullopt;
  const FileDescriptor file(OpenRegularFile(path));
  if (!file.isOpen()) return std::nullopt;
  std::string content;
  const off_t offset = static_cast<off_t>(line - 1) * static_cast<off_t>(OnlineRecordSize);
  const bool read = lseek(file.get(), offset, SEEK_SET) == offset &&
                    ReadAtMost(file.get(), OnlineRecordSize, content) && content.size() == OnlineRecordSize;
  if (!read) return std::nullopt;
  return DecodeOnlineRecord(RecordAt(content, 0));
}

std::vector<OnlineRecord> ReadOnlineFile(const std::string& path) {
  return ReadOnlineFileContent(path).records;
}

OnlineFileContent ReadOnlineFileContent(const std::string& path) {
  OnlineFileContent file;
  std::string content;
  if (!ReadRegularFile(path, OnlineRecordLimit * OnlineRecordSize, content)) {
    // problem() takes 0 for no error, so a failure that left no errno is stored as EIO.
    file.error = errno != 0 ? errno : EIO;
    return file;
  }
  size_t offset = 0;
  for (; offset + OnlineRecordSize <= content.size(); offset += OnlineRecordSize) {
    file.records.push_back(DecodeOnlineRecord(RecordAt(content, offset)));
  }
  // For 202 bytes the loop stops at offset 192 with three records, which leaves 10 stray bytes.
  file.strayBytes = content.size() - offset;
  return file;
}

std::string OnlineFileContent::problem() const {
  if (error != 0) return std::strerror(error);
  if (strayBytes == 0) return "";
  return "ends " + std::to_string(strayBytes) + " bytes into record " + std::to_string(records.size() + 1);
}
