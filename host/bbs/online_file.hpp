// SPDX-License-Identifier: MIT
// Writing ONLINE.PRO (its format and its reading are in term/online_record.hpp): a record
// encoded from clean texts, and one record replaced so that a reader never sees half a file.
#pragma once

#include <string>

#include "base/online_record.hpp"

// The record's bytes: texts without control characters, cut to their limits, NUL-padded.
OnlineRecordBytes EncodeOnlineRecord(const OnlineRecord& record);

// Replaces the record of `line` (1-based), growing the file with empty records as needed.
// A reader sees either the old file or the new one, never a half-written record: the new
// file is written under a fresh random name beside it and renamed over it, and writers take
// turns on a lock of the directory. The file is never world-writable. Returns "" or a
// one-line error.
std::string WriteOnlineRecord(const std::string& path, int line, const OnlineRecord& record);
// Replaces the whole file with `records`, line 1 first, by the same rules as WriteOnlineRecord.
std::string WriteOnlineFile(const std::string& path, const std::vector<OnlineRecord>& records);

// Empties every whole record of the file (nobody is online on any line), keeping their
// number; a missing file becomes an empty one. The same rules as WriteOnlineRecord.
std::string ClearOnlineFile(const std::string& path);
