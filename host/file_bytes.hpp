// Whole files as bytes for the host's own readers and writers.
#pragma once

#include <istream>
#include <string>

// Appends what is left of an open stream to `content`; false after a read error. Reads with
// read(), which turns a read error (a directory of that name) into badbit, where an
// istreambuf_iterator would let the filebuf's exception escape and end the process.
bool ReadRemainingBytes(std::istream& stream, std::string& content);

// Writes all of `bytes` to a file descriptor, resuming after interrupted writes; false when
// a write fails or writes nothing.
bool WriteAllBytes(int fd, const std::string& bytes);
