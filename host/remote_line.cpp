/*
 * Carries bytes between a caller's connection and the door. pump drains the input through the
 * optional telnet and UTF-8 stages and the key rewriter into doorBytes, from which takeByte hands
 * them out singly. Output skips that queue: send writes until all is gone or the caller is given
 * up. Both directions share carrier; once it is false nothing more is read or sent, though bytes
 * already queued can still be taken. The clock comes from pump's caller, who has to keep calling
 * for held keys to be released.
 */
#include "host/remote_line.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsSocket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool TransientError(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

RemoteLine::RemoteLine(const Settings& lineSettings)
    : settings(lineSettings),
      terminalMode(lineSettings.inputFd),
      inputIsSocket(IsSocket(lineSettings.inputFd)),
      outputIsSocket(IsSocket(lineSettings.outputFd)),
      rewriter(lineSettings.keys) {
  if (settings.telnet) send(telnetFilter.openingOffer());
}

// ---- receiving ----------------------------------------------------------------------------

// At most one read of what is there; 0 at the end of the connection, -1 when nothing came.
long RemoteLine::readSome(char* buffer, size_t size) {
  if (inputIsSocket) {
    // MSG_DONTWAIT applies to this call alone, so the descriptor's own flags, which other
    // processes may share, stay untouched.
    long count = recv(settings.inputFd, buffer, size, MSG_DONTWAIT);
    if (count < 0 && TransientError(errno)) return -1;
    // A hard error is reported as 0, so pump treats it like an orderly close.
    return count < 0 ? 0 : count;
  }
  pollfd ready{settings.inputFd, POLLIN, 0};
  // read has no per-call flag against blocking, so a zero-timeout poll asks first whether anything
  // is there.
  if (poll(&ready, 1, 0) <= 0) return -1;
  if ((ready.revents & POLLIN) == 0) return 0;  // hung up or failed with nothing left to read
  long count = read(settings.inputFd, buffer, size);
  if (count < 0 && TransientError(errno)) return -1;
  return count < 0 ? 0 : count;
}

bool RemoteLine::pump(uint64_t nowMilliseconds) {
  bool received = false;
  char buffer[512];
  while (carrier) {
    long count = readSome(buffer, sizeof buffer);
    if (count < 0) break;
    if (count == 0) {
      carrier = false;
      break;
    }
    received = true;
    takeReceived(std::string_view(buffer, static_cast<size_t>(count)), nowMilliseconds);
  }
  // Runs even when nothing arrived or the carrier has just dropped, because held bytes become due
  // by time and not by new input.
  std::string released = rewriter.release(nowMilliseconds);
  doorBytes.insert(doorBytes.end(), released.begin(), released.end());
  return received;
}

void RemoteLine::takeReceived(std::string_view bytes, uint64_t nowMilliseconds) {
  lastReceived = nowMilliseconds;
  std::string data(bytes);
  if (settings.telnet) {
    data = telnetFilter.receive(bytes);
    // Answers go out before the data is looked at, so input that was pure negotiation still gets
    // its reply.
    std::string answer = telnetFilter.takeAnswer();
    if (!answer.empty()) send(answer);
  }
  if (settings.utf8) data = utf8Input.feed(data);
  if (data.empty()) return;
  std::string rewritten = rewriter.rewrite(data, nowMilliseconds);
  doorBytes.insert(doorBytes.end(), rewritten.begin(), rewritten.end());
}

int16_t RemoteLine::takeByte() {
  if (doorBytes.empty()) return -1;
  // Unsigned, so byte 0xFF comes out as 255 and cannot be mistaken for the -1 of an empty queue.
  uint8_t byte = doorBytes.front();
  doorBytes.pop_front();
  return byte;
}

std::optional<uint64_t> RemoteLine::heldUntilMilliseconds() const {
  if (!rewriter.holding()) return std::nullopt;
  return lastReceived + KeyDialectRewriter::HoldMilliseconds;
}

// ---- sending ------------------------------------------------------------------------------

long RemoteLine::writeSome(std::string_view bytes) {
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE, which send handles, instead of a
  // SIGPIPE.
  if (outputIsSocket)
    return ::send(settings.outputFd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(settings.outputFd, bytes.data(), bytes.size());
}

// Waits a moment for room to write; false once the peer has stalled too long.
bool RemoteLine::waitWritable(int& stalledMilliseconds) {
  constexpr int Step = 100;
  pollfd ready{settings.outputFd, POLLOUT, 0};
  // Only a poll that timed out counts as stalling; one cut short by a signal adds nothing and
  // leaves revents at 0, so send tries again.
  if (poll(&ready, 1, Step) == 0) stalledMilliseconds += Step;
  if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  return stalledMilliseconds < StallLimitMilliseconds;
}

void RemoteLine::send(std::string_view bytes) {
  // Adds up over the whole call: a partial write does not set it back.
  int stalledMilliseconds = 0;
  while (carrier && !bytes.empty()) {
    long written = writeSome(bytes);
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && TransientError(errno)) {
      if (!waitWritable(stalledMilliseconds)) carrier = false;
    } else {
      carrier = false;  // EPIPE, ECONNRESET, EIO: the caller has gone
    }
  }
}
