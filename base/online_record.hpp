// SPDX-License-Identifier: MIT
// ONLINE.PRO, the BBS's file of callers online: one 64-byte record per line, the record of
// line k at offset (k - 1) × 64; the name NUL-terminated within bytes 0..35, the city
// NUL-terminated from byte 36. An empty name means nobody is on that line. Another program
// (or user) writes the file, so it is read as untrusted bytes: only from a regular file, never
// through a symlink, and never past the records of the lines a BBS can have.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct OnlineRecord {
  std::string name;
  std::string city;
  bool operator==(const OnlineRecord&) const = default;
};

constexpr size_t OnlineRecordSize = 64;
constexpr size_t OnlineCityOffset = 36;
constexpr size_t OnlineNameLimit = OnlineCityOffset - 1;                     // 35 characters
constexpr size_t OnlineCityLimit = OnlineRecordSize - OnlineCityOffset - 1;  // 27 characters
// Lines a BBS can have (998 and 999 are the door's "leave" and "all lines"); a whole read of
// the file stops after their records.
constexpr int OnlineRecordLimit = 997;

using OnlineRecordBytes = std::array<char, OnlineRecordSize>;

// The two texts of a record as they are stored, each up to its terminator; a name that fills
// its field ends where the city begins.
OnlineRecord DecodeOnlineRecord(const OnlineRecordBytes& bytes);

// The record of `line` (1-based; one record is read, wherever it lies), or nothing when the
// file has no whole record there or there is no regular file to read.
std::optional<OnlineRecord> ReadOnlineRecordOf(const std::string& path, int line);

// Every whole record of the file up to the limit; a missing file has none.
std::vector<OnlineRecord> ReadOnlineFile(const std::string& path);

// The whole records of the file, and why it was not read whole, for a reader that tells the
// sysop: the system's reason (errno) for a file that could not be opened or read, or the
// bytes after the last whole record of a file that ends inside one.
struct OnlineFileContent {
  std::vector<OnlineRecord> records;
  int error = 0;
  size_t strayBytes = 0;
  // "" when the file was read whole; else "Permission denied", "Is a directory", ..., or
  // "ends 10 bytes into record 4".
  std::string problem() const;
};
OnlineFileContent ReadOnlineFileContent(const std::string& path);
