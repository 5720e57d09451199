// SPDX-License-Identifier: MIT
// What the fuzz targets share: the key-code set, a private working directory for the files
// a target writes, and the way a target reports a broken invariant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A plain character (0x00-0xFF) or one of the extended keys the door knows.
bool IsKeyCode(uint16_t key);
// The same, without 0: a decoder never gives "no key" as a key.
bool IsDeliveredKey(uint16_t key);

// Creates a fresh directory under the temporary directory, makes it the working directory
// (the windows' temporary files land there) and returns its path ending with '/'.
std::string EnterScratchDirectory();

// Replaces the file at `path` with exactly these bytes.
void WriteFileBytes(const std::string& path, const uint8_t* data, size_t size);

// Prints what is broken and aborts, so libFuzzer keeps the input.
[[noreturn]] void FuzzFailure(const std::string& what);
