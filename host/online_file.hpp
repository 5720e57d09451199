// ONLINE.PRO, the BBS's file of callers online: one 64-byte record per line, the record of
// line k at offset (k - 1) × 64; the name NUL-terminated within bytes 0..35, the city
// NUL-terminated from byte 36. An empty name means nobody is on that line.
#pragma once

#include <array>
#include <cstdint>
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

using OnlineRecordBytes = std::array<char, OnlineRecordSize>;

// The record's bytes: texts without control characters, cut to their limits, NUL-padded.
OnlineRecordBytes EncodeOnlineRecord(const OnlineRecord& record);
OnlineRecord DecodeOnlineRecord(const OnlineRecordBytes& bytes);

// Every whole record of the file; a missing file has none.
std::vector<OnlineRecord> ReadOnlineFile(const std::string& path);

// Replaces the record of `line` (1-based), growing the file with empty records as needed.
// A reader sees either the old file or the new one, never a half-written record: the new
// file is written beside it and renamed over it, and writers take turns on a lock of the
// directory. Returns "" or a one-line error.
std::string WriteOnlineRecord(const std::string& path, int line, const OnlineRecord& record);
// Replaces the whole file with `records`, line 1 first, by the same rules as WriteOnlineRecord.
std::string WriteOnlineFile(const std::string& path, const std::vector<OnlineRecord>& records);

// Empties every whole record of the file (nobody is online on any line), keeping their
// number; a missing file becomes an empty one. The same rules as WriteOnlineRecord.
std::string ClearOnlineFile(const std::string& path);
