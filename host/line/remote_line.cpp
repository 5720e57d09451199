// SPDX-License-Identifier: MIT
#include "host/line/remote_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

namespace {

bool IsSocket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool TransientError(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

// A pipe or a terminal: a write may wait for its reader (a regular file never does).
bool MayBlock(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

// A second open of the same pipe or terminal, not blocking; -1 where it cannot be opened (a
// pipe of another user's).
int OpenWithoutBlocking(int fd) {
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return fd >= 0 && poll(&ready, 1, 0) > 0;
}

}  // namespace

RemoteLine::RemoteLine(const Settings& lineSettings)
    : settings(lineSettings),
      terminalMode(lineSettings.inputFd),
      inputIsSocket(IsSocket(lineSettings.inputFd)),
      outputIsSocket(IsSocket(lineSettings.outputFd)),
      rewriter(lineSettings.keys),
      cp437MayBeUtf8(!lineSettings.utf8) {
  if (!outputIsSocket && MayBlock(settings.outputFd)) {
    ownOutput.reset(OpenWithoutBlocking(settings.outputFd));
    int flags = !ownOutput.isOpen() ? fcntl(settings.outputFd, F_GETFL) : -1;
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 &&
        fcntl(settings.outputFd, F_SETFL, flags | O_NONBLOCK) == 0) {
      sharedFlags = flags;  // the only way left not to block; put back at the end
    }
  }
  if (settings.telnet) send(telnetFilter.openingOffer());
  if (settings.telnet && settings.identifyTerminal) send(telnetFilter.askTerminalType());
  if (settings.identifyTerminal) send(TerminalIdentification::Query);
}

RemoteLine::~RemoteLine() { restore(); }

void RemoteLine::restore() {
  terminalMode.restore();
  if (sharedFlags >= 0) fcntl(settings.outputFd, F_SETFL, sharedFlags);
  sharedFlags = -1;
}

// ---- receiving ----------------------------------------------------------------------------

// At most one read of what is there; 0 at the end of the connection, -1 when nothing came.
long RemoteLine::readSome(char* buffer, size_t size) {
  if (inputIsSocket) {
    long count = recv(settings.inputFd, buffer, size, MSG_DONTWAIT);
    if (count < 0 && TransientError(errno)) return -1;
    return count < 0 ? 0 : count;
  }
  pollfd ready{settings.inputFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return -1;
  if ((ready.revents & POLLIN) == 0) return 0;  // hung up or failed with nothing left to read
  long count = read(settings.inputFd, buffer, size);
  if (count < 0 && TransientError(errno)) return -1;
  return count < 0 ? 0 : count;
}

// Bytes still waiting are taken first: the line is read again once they are gone, in reads
// of a few KB up to the backlog, rather than a read for each byte the door takes. The waits
// of the line count whole milliseconds: bytes read within the same millisecond are taken as
// read at its start.
bool RemoteLine::pump(HostTime now) {
  const HostTime lineNow = std::chrono::time_point_cast<std::chrono::milliseconds>(now);
  bool received = false;
  char buffer[4096];
  bool reading = doorBytes.empty();
  while (reading && carrier && doorBytes.size() < BacklogBytes) {
    long count = readSome(buffer, std::min(sizeof buffer, BacklogBytes - doorBytes.size()));
    if (count < 0) break;
    if (count == 0) {
      carrier = false;
      break;
    }
    received = true;
    takeReceived(std::string_view(buffer, static_cast<size_t>(count)), lineNow);
  }
  if (settings.identifyTerminal) takeCallerBytes(identification.release(lineNow), lineNow);
  if (cp437MayBeUtf8) takeData(cp437Input.release(lineNow), lineNow);
  std::string released = rewriter.release(lineNow);
  doorBytes.insert(doorBytes.end(), released.begin(), released.end());
  return received;
}

void RemoteLine::discardTypeAhead(HostTime now) {
  // A caller who keeps typing cannot hold the door here: a bounded number of full reads.
  constexpr int MostReads = 16;
  if (isatty(settings.inputFd)) {
    tcflush(settings.inputFd, TCIFLUSH);
    // The terminal's answer may have gone with it: it is asked again.
    if (settings.identifyTerminal && identification.waiting()) send(TerminalIdentification::Query);
  }
  for (int read = 0; read < MostReads; ++read) {
    doorBytes.clear();
    if (!pump(now)) break;
  }
  // A key cut in two by the discard goes with the rest.
  utf8Input.finish();
  cp437Input.release(Never);
  rewriter.releaseAll();
  identification.discardTyped();
  doorBytes.clear();
}

void RemoteLine::takeReceived(std::string_view bytes, HostTime now) {
  std::string data(bytes);
  if (settings.telnet) {
    data = telnetFilter.receive(bytes);
    std::string answer = telnetFilter.takeAnswer();
    if (!answer.empty()) send(answer);
    if (std::optional<std::string> name = telnetFilter.takeTerminalType()) identification.nameTold(*name);
  }
  if (settings.identifyTerminal) data = identification.feed(data, now);
  takeCallerBytes(std::move(data), now);
}

// The caller's bytes once the terminal is known (or the wait for it is over): as CP437, then
// as keys in the door's forms.
void RemoteLine::takeCallerBytes(std::string data, HostTime now) {
  followIdentity();
  if (settings.utf8) data = utf8Input.feed(data);
  if (cp437MayBeUtf8) data = cp437Input.feed(data, now);
  takeData(data, now);
}

// The dialect the terminal said it has, from the next byte on (a name may come after the
// wait for the answer is over).
void RemoteLine::followIdentity() {
  if (!settings.identifyTerminal || identification.waiting()) return;
  const std::optional<KeyDialect> dialect = identification.dialect();
  if (!dialect || dialect == identifiedDialect) return;
  identifiedDialect = dialect;
  rewriter.setDialect(*dialect);
}

void RemoteLine::takeData(std::string_view data, HostTime now) {
  if (data.empty()) return;
  std::string rewritten = rewriter.rewrite(data, now);
  doorBytes.insert(doorBytes.end(), rewritten.begin(), rewritten.end());
}

int16_t RemoteLine::takeByte() {
  escapeAlone = false;
  if (doorBytes.empty()) return -1;
  uint8_t byte = doorBytes.front();
  doorBytes.pop_front();
  escapeAlone = byte == 0x1B && doorBytes.empty();
  return byte;
}

HostTime RemoteLine::heldUntil() const {
  if (settings.identifyTerminal && identification.deadline()) return *identification.deadline();
  if (cp437Input.holding()) return cp437Input.deadline();
  // The rewriter's own moment: bytes that waited for the terminal's answer reach it only when
  // that wait ends, later than they were received.
  if (!rewriter.holding()) return Never;
  return rewriter.deadline();
}

// ---- sending ------------------------------------------------------------------------------

long RemoteLine::writeSome(std::string_view bytes) {
  if (outputIsSocket)
    return ::send(settings.outputFd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(ownOutput.isOpen() ? ownOutput.get() : settings.outputFd, bytes.data(), bytes.size());
}

bool RemoteLine::abandoned() const { return Readable(settings.abandonFd); }

// Sleeps until there is room to write, the run ends or the stall's bound; false once the
// peer has taken nothing until the bound, or has gone.
bool RemoteLine::waitWritable(HostTime stallBound) {
  const HostTime now = HostClock::now();
  if (now >= stallBound) return false;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(stallBound - now);
  std::array<pollfd, 2> ready{{{settings.outputFd, POLLOUT, 0}, {settings.abandonFd, POLLIN, 0}}};
  poll(ready.data(), settings.abandonFd >= 0 ? 2 : 1, static_cast<int>(wait.count()));
  return (ready[0].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
}

void RemoteLine::send(std::string_view bytes) {
  std::optional<HostTime> stallBound;  // since the peer last took a byte
  while (carrier && !bytes.empty()) {
    long written = writeSome(bytes);
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      stallBound.reset();
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && TransientError(errno)) {
      if (abandoned()) return;  // the run ends: what is left is not worth waiting for
      if (!stallBound) stallBound = HostClock::now() + StallLimit;
      if (!waitWritable(*stallBound)) carrier = false;
    } else {
      carrier = false;  // EPIPE, ECONNRESET, EIO: the caller has gone
    }
  }
}
