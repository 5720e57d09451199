// SPDX-License-Identifier: MIT
// The system calls by which the exchange changes and looks into VELDRIN/, in one place, made to
// hold where nodes on several machines share the directory (NFS, SMB, GlusterFS, sshfs) as on
// a local disk, where each is the one plain call it stands for.
#pragma once

#include <chrono>
#include <string>

// How long a file server may refuse a change because another client holds the file open (a
// sharing violation): tried again, a little apart, up to this long in all.
inline constexpr std::chrono::milliseconds SharingViolationBound{2000};

// Makes the next look into `directory` (ending with '/') see what other machines placed there
// meanwhile: an NFS client remembers a missing name for up to a minute, until it learns that
// the directory changed, and learns it from the directory's attributes fetched afresh.
void RevalidateDirectory(const std::string& directory);

// Renames the file that only this process knows as `privateName` over `path`. True as well
// when the call failed and yet the private name is gone (GlusterFS may report a rename it has
// done as failed, when another machine took the file at once); on false the file is still
// under its private name.
bool RenameIntoPlace(const std::string& privateName, const std::string& path);

// Renames the shared `path` to `privateName`, a name of this process's own. True as well when
// the call failed and yet the private name holds the file. On false errno tells why (ENOENT:
// nothing was there).
bool ClaimUnderPrivateName(const std::string& path, const std::string& privateName);

// Removes `path`; true when it is gone, or was not there.
bool RemoveFile(const std::string& path);
