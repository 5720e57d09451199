// The lock of the message directory between machines: "VELDRIN/VELDRIN.LCK", created with
// O_EXCL, which every filesystem a BBS shares between machines makes atomic on the server.
// Senders hold it while they rename their files into place, and a reader while it puts a
// newer message back on a filesystem that can neither link nor rename without replacing.
// It is held for milliseconds; one whose holder crashed is broken after a few seconds.
#pragma once

#include <chrono>
#include <string>

class ExchangeLock {
 public:
  // A lock that stands unchanged this long is taken as left by a crashed holder.
  static constexpr std::chrono::milliseconds StaleAfter{3000};

  // Waits for the lock of the directory `directory` (ending with '/'). Where no lock file can
  // be made (a read-only or missing directory) it holds nothing and waits for nothing: what
  // the holder was to do fails on its own there.
  explicit ExchangeLock(const std::string& directory);
  ~ExchangeLock();
  ExchangeLock(const ExchangeLock&) = delete;
  ExchangeLock& operator=(const ExchangeLock&) = delete;

  bool isHeld() const { return held; }

 private:
  std::string path;
  std::string token;  // what this holder wrote into the lock file
  bool held = false;
};

// A name that no other process on any machine uses: host, process, count and random bits.
std::string UniqueSuffix();
