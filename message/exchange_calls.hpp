// SPDX-License-Identifier: MIT
// The system calls by which the exchange changes and looks into VELDRIN/, in one place, made to
// hold where nodes on several machines share the directory (NFS, SMB, GlusterFS, sshfs) as on
// a local disk, where each is the one plain call it stands for.
//
// Each call names its file by a folder and a name in it: the descriptor of an open folder, or
// AT_FDCWD with a whole path (the forms without a folder).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

// How long a file server may refuse a change because another client holds the file open (a
// sharing violation), or fail it with EIO where a look afterwards shows that it was not done:
// tried again, a little apart, up to this long in all.
inline constexpr std::chrono::milliseconds SharingViolationBound{2000};

// Makes the next look into the directory see what other machines placed there meanwhile: an
// NFS client remembers a missing name for up to a minute, until it learns that the directory
// changed, and learns it from the directory's attributes fetched afresh.
void RevalidateDirectory(const std::string& directory);  // ending with '/'
void RevalidateDirectory(int folder);

// Renames the file that only this process knows under its private name over the shared name.
// True as well when the call failed and yet the private name is gone (GlusterFS may report a
// rename it has done as failed, when another machine took the file at once); on false the file
// is still under its private name, or it cannot be told (errno EIO).
bool RenameIntoPlace(int privateFolder, const std::string& privateName, int folder, const std::string& name);
bool RenameIntoPlace(const std::string& privateName, const std::string& path);

// Renames the file under a shared name to a private name of this process's own. True as well
// when the call failed and yet the private name holds the file. On false errno tells why
// (ENOENT: nothing was there).
bool ClaimUnderPrivateName(int folder, const std::string& name, int privateFolder,
                           const std::string& privateName);
bool ClaimUnderPrivateName(const std::string& path, const std::string& privateName);

// Creates the file that only this process knows under its private name, new (O_EXCL), for
// writing, never through a symlink; -1 when it cannot (errno tells why). A create that fails
// with EIO may yet have made the file on the server: where a look finds it under its name, it
// is opened as made; where the look shows nothing there, the create is made again, within
// SharingViolationBound. On EIO the name may still hold a file, which the caller removes.
int CreatePrivateFile(int folder, const std::string& name, mode_t mode);

// Opens a message file to read, never through a symlink, nor waiting on a FIFO.
int OpenToRead(int folder, const std::string& name);

// Opens the folder `name` below `folder`, never through a symlink, making it first when it is
// not there; -1 when it can be neither made nor opened (errno tells why). A folder that another
// machine makes at the same moment may be reported there and yet not be found for a moment
// (GlusterFS): made or looked for again, a little apart, up to SharingViolationBound.
int MakeAndOpenFolder(int folder, const std::string& name, mode_t mode);

// Removes a file; true when it is gone, or was not there.
bool RemoveFile(int folder, const std::string& name);
bool RemoveFile(const std::string& path);
// Removes a file that only this process knows, as RemoveFile, tried again over any failure, a
// little apart, until `giveUp`: a share out of reach for a while answers every call with an
// error, and the removal of a private name is the same made once or twice.
bool RemovePrivateFile(int folder, const std::string& name, std::chrono::steady_clock::time_point giveUp);
// Removes an empty folder; true when it is gone, or was not there.
bool RemoveEmptyFolder(int folder, const std::string& name);

// The calls that change the directory, as the system has them unless a test puts in stand-ins
// (for example ones that fail as a file server may, or do the change and still report it
// failed); nullptr restores the system's. openAt makes the private files (and opens one that a
// failed create made), and opens the messages to read.
struct ExchangeChanges {
  int (*renameAt)(int fromFolder, const char* from, int toFolder, const char* to);
  int (*unlinkAt)(int folder, const char* name, int flags);
  int (*mkdirAt)(int folder, const char* name, mode_t mode);
  int (*openAt)(int folder, const char* name, int flags, mode_t mode);
};
void SetExchangeChanges(const ExchangeChanges* changes);
