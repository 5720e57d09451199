// SPDX-License-Identifier: MIT
// What the exchange's files need between processes and machines: names nobody else takes,
// placing a file without replacing what may be there, the wait that every step of the
// exchange uses, and the lock of the message directory, "VELDRIN/VELDRIN.LCK".
//
// The lock is created with O_EXCL, which every filesystem a BBS shares between machines makes
// atomic on the server. Senders hold it while they rename their files into place, and a
// reader while it puts a newer message back, only where the filesystem can neither link nor
// rename without replacing (ExchangeNeedsLock); a message and its recipient file are placed
// under it everywhere. It is held for milliseconds: one whose holder died is broken at once,
// one that stood unchanged for a few seconds is broken as well, and nobody waits for it
// longer than WaitBound.
#pragma once

#include <chrono>
#include <string>

// ---- private names ------------------------------------------------------------------------

// A name that no other process on any machine uses: host, process, count and random bits,
// joined by '-' (the host's letters and digits only).
std::string UniqueSuffix();

// True when `suffix` is one of UniqueSuffix's from this machine whose process is gone: what
// that process left half-done may be tidied up.
bool LeftByDeadProcess(const std::string& suffix);

// ---- placing without replacing ------------------------------------------------------------

// The two ways of putting a file under a name without replacing what may be there: a rename
// that refuses to replace, and a hard link. Both as the system has them unless a test puts in
// stand-ins (for example ones that refuse, as some network filesystems do); nullptr restores
// the system's.
struct NoReplaceOperations {
  int (*renameNoReplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
};
void SetNoReplaceOperations(const NoReplaceOperations* operations);

enum class Placing {
  Placed,       // `from` is now `to` (a link leaves `from` as well)
  Taken,        // something stands at `to`; nothing was changed
  Unsupported,  // the filesystem can do neither
};
Placing PlaceWithoutReplacing(const std::string& from, const std::string& to);

// Whether the exchange in `directory` (ending with '/') needs the lock: only where a new file
// there can neither be renamed without replacing nor linked. Asked of the filesystem once per
// directory and run, with a file of its own that it removes again.
bool ExchangeNeedsLock(const std::string& directory);

// ---- waiting ------------------------------------------------------------------------------

// One round of a wait of the exchange: a short pause, after which a door whose caller hung
// up, or that got a signal to end, ends at once (through the host, where one runs).
void ExchangePause(std::chrono::microseconds pause);

// While one lives, the exchange's pauses only pause: a destructor that waits (to put a message
// back, remove a shown one, release the lock) must not end the door, for ending it throws. A
// hang-up or a signal meanwhile ends the door at its next wait outside. Pauses during the
// unwinding of an ending do not end it again either.
class ExchangeWaitsInDestructor {
 public:
  ExchangeWaitsInDestructor();
  ~ExchangeWaitsInDestructor();
  ExchangeWaitsInDestructor(const ExchangeWaitsInDestructor&) = delete;
  ExchangeWaitsInDestructor& operator=(const ExchangeWaitsInDestructor&) = delete;
};

// ---- the lock -----------------------------------------------------------------------------

class ExchangeLock {
 public:
  // A lock that stands unchanged this long is taken as left by a crashed holder elsewhere.
  static constexpr std::chrono::milliseconds StaleAfter{3000};
  // Nobody waits longer for the lock: past it the lock is not held, and what was to be done
  // under it fails and says so. Longer than StaleAfter, so that a stale lock is broken first.
  static constexpr std::chrono::milliseconds WaitBound{4000};

  // Waits for the lock of the directory `directory` (ending with '/'). Where no lock file can
  // be made (a read-only or missing directory, or something that is no file under its name)
  // it holds nothing and waits for nothing.
  explicit ExchangeLock(const std::string& directory);
  // Removes the lock file only while it is still the one this holder made.
  ~ExchangeLock();
  ExchangeLock(const ExchangeLock&) = delete;
  ExchangeLock& operator=(const ExchangeLock&) = delete;

  bool isHeld() const { return held; }

 private:
  std::string path;
  std::string token;  // what this holder wrote into the lock file
  bool held = false;
};
