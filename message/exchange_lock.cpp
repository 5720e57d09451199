#include "message/exchange_lock.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "base/file_bytes.hpp"
#include "message/exchange_calls.hpp"

std::string UniqueSuffix() {
  static uint32_t counter = 0;
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    random = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, "%010ld-%08x-%016llx", static_cast<long>(getpid()), counter++,
                static_cast<unsigned long long>(random));
  return suffix;
}

ExchangeLock::ExchangeLock(const std::string& directory)
    : path(directory + "VELDRIN.LCK"), token(UniqueSuffix()) {
  using Clock = std::chrono::steady_clock;
  std::string seen;
  Clock::time_point seenSince = Clock::now();
  std::chrono::microseconds pause{100};
  for (;;) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
      WriteAllBytes(descriptor, token);
      ::close(descriptor);
      held = true;
      return;
    }
    if (errno != EEXIST) return;
    // The holder is told by what it wrote: the name may keep its inode on a network mount.
    std::string holder;
    ReadRegularFile(path, token.size(), holder);
    const Clock::time_point now = Clock::now();
    if (holder != seen) {
      seen = holder;
      seenSince = now;
    } else if (now - seenSince >= StaleAfter) {
      if (unlink(path.c_str()) != 0 && errno != ENOENT) return;  // not a file one can break
      seenSince = now;
      continue;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds{5000});
  }
}

// Not read back first: on a network mount that costs more round trips than the whole hold,
// and only a holder stalled past StaleAfter could find another's lock there.
ExchangeLock::~ExchangeLock() {
  if (held) RemoveFile(path);
}
