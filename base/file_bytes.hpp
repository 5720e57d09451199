// SPDX-License-Identifier: MIT
// Whole files as bytes, for every reader and writer of the door's files. A file that another
// line, another local user or a caller can write is opened without following a symlink and
// without blocking, taken only when it is a regular file, and read only up to what is used.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opens `path` for reading: a descriptor (blocking reads, close-on-exec), or -1 when the last
// component is a symlink, a FIFO, a device, a directory, or there is nothing to open.
int OpenRegularFile(const std::string& path);

// Opens `path` for reading and writing as a file of this user alone (0600 when it is made),
// without following a symlink or blocking: with `mustBeNew` it is created and -1 when anything
// has that name already; else an existing regular file is emptied (and anything else refused).
int OpenPrivateFile(const std::string& path, bool mustBeNew);

// A stdio stream that owns `descriptor` from now on; nullptr, and the descriptor closed, when
// `descriptor` is -1 or no stream can be made over it.
FILE* StreamOver(int descriptor, const char* mode);

// Appends at most `maxBytes` of what is left of `descriptor` to `content`; false after a read
// error. A file longer than `maxBytes` is cut there, not refused.
bool ReadAtMost(int descriptor, size_t maxBytes, std::string& content);

// OpenRegularFile and ReadAtMost together; false when there is no regular file to read or the
// read fails (then `content` is left empty).
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string& content);

// The `size` bytes at `offset` of the regular file at `path`, or "" when it has fewer or
// cannot be read: one record of a file of fixed-size records.
std::string ReadRecordAt(const std::string& path, size_t offset, size_t size);

// Writes all of `bytes` to a file descriptor, resuming after interrupted writes; false when
// a write fails or writes nothing.
bool WriteAllBytes(int descriptor, const std::string& bytes);

// Writes `bytes` (at most PIPE_BUF of them, so that a pipe takes them whole) only if the
// descriptor takes them now; false when it would have to wait, and nothing is written then.
bool WriteNowOrNever(int descriptor, const std::string& bytes);
