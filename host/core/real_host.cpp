#include "host/core/real_host.hpp"

#include <poll.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <string>

#include "host/process/signal_watch.hpp"
#include "host/terminal/screen_size.hpp"

namespace {

// The kernel may let a short wait run this much longer; its default of 50 µs would
// double the brief wait of an empty poll.
constexpr unsigned long TimerSlackNanoseconds = 10000;

constexpr const char* PlainAttribute = "\x1b[0m";

// The last row that shows anything, or 0 for a blank screen.
int LastUsedRow(const ScreenModel& model) {
  for (int row = ScreenModel::Rows; row >= 1; --row) {
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      const ScreenModel::Cell& cell = model.cell(column, row);
      if (cell.character != ' ' || (cell.attribute & 0x70) != 0) return row;
    }
  }
  return 0;
}

// Plain colours, and the cursor on a line of its own below the door's screen, so that the
// shell's prompt does not land in the middle of it.
std::string LocalClosing(const ScreenModel& model) {
  int row = LastUsedRow(model);
  return std::string(PlainAttribute) + "\x1b[" + std::to_string(std::max(row, 1)) + ";1H" +
         (row > 0 ? "\r\n" : "");
}

uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

timespec FromMicroseconds(uint64_t microseconds) {
  return {static_cast<time_t>(microseconds / 1000000), static_cast<long>(microseconds % 1000000) * 1000};
}

}  // namespace

RealHost::RealHost(const Connections& connections)
    : localEncoder(connections.localCharset, false),
      remoteEncoder(connections.remoteCharset, connections.remote && connections.remote->telnet),
      screenLinesFromWindow(connections.screenLinesFromWindow) {
  prctl(PR_SET_TIMERSLACK, TimerSlackNanoseconds, 0, 0, 0);
  if (connections.localInputFd >= 0 || connections.localOutputFd >= 0) {
    local = std::make_unique<LocalTerminal>(connections.localInputFd, connections.localOutputFd,
                                            connections.localCharset == TerminalCharset::Utf8);
    attachTerminal([this](const ScreenModel& shown) { local->send(localEncoder.flush(shown)); });
  }
  if (connections.remote) {
    remote = std::make_unique<RemoteLine>(*connections.remote);
    attachTerminal([this](const ScreenModel& shown) { sendToRemote(remoteEncoder.flush(shown)); });
  }
}

RealHost::~RealHost() { restoreTerminals(); }

// Keys the caller typed before the door's first screen were meant for the BBS (a menu
// choice's Enter, say): they are dropped as that screen goes out, not taken as the door's.
void RealHost::sendToRemote(const std::string& bytes) {
  if (!firstScreenSent && !bytes.empty()) {
    remote->discardTypeAhead(clockMicroseconds() / 1000);
    firstScreenSent = true;
  }
  remote->send(bytes);
}

void RealHost::finish() {
  if (windowRefused) return;
  flushTerminals();
  if (local) local->send(LocalClosing(screen()));
  if (remote) remote->send(PlainAttribute);
}

void RealHost::restoreTerminals() {
  if (local) local->restore();
  if (remote) remote->restore();
}

// ---- ending -------------------------------------------------------------------------------

// A signal, or the keyboard of a local login gone, ends the door at the next service call.
void RealHost::endOnSignal() {
  bool keyboardGone = !remote && local && local->keyboardGone() && !local->keyReady();
  if (SignalWatch::received() == 0 && !keyboardGone) return;
  flushTerminals();
  endRun();
}

void RealHost::endRun() { throw RealHostExit{}; }

// The screens would come out wrapped and cut: the caller reads why on a cleared screen, and
// the run ends as a finished one.
void RealHost::refuseSmallWindow(int columns, int rows) {
  remote->send("\x1b[0m\x1b[2J\x1b[H" + ScreenTooSmallLine(columns, rows) + "\r\n");
  windowRefused = true;
  endRun();
}

// ---- sources ------------------------------------------------------------------------------

void RealHost::noteInput(bool arrived) {
  if (arrived) pacer.inputArrived();
}

uint16_t RealHost::pollLocalKey() {
  endOnSignal();
  if (!local) return Key::None;
  uint64_t now = clockMicroseconds();
  noteInput(local->pump(now));
  return local->takeKey(now);
}

// The line is read (and the clock asked) only once what it gave before has been taken.
void RealHost::pumpRemote() {
  if (!remote->hasBytes()) noteInput(remote->pump(clockMicroseconds() / 1000));
  const int columns = remote->windowColumns().value_or(0);
  const int rows = remote->windowRows().value_or(0);
  if (ScreenTooSmall(columns, rows)) refuseSmallWindow(columns, rows);
  // Kept within the 23..25 rows the screens need, as the option is.
  if (screenLinesFromWindow && remote->windowRows())
    data().user.screenLines = static_cast<int16_t>(std::clamp(*remote->windowRows(), 23, 25));
}

int16_t RealHost::pollRemoteByte() {
  endOnSignal();
  if (!remote) return -1;
  pumpRemote();
  const int16_t byte = remote->takeByte();
  // The remote line hands on a sequence whole, so an ESC that empties it is a lone Escape.
  if (byte >= 0)
    pollsAfterLoneEscape = byte == 0x1B && !remote->hasBytes() ? KeyDecoder::DoorStreamWaitPolls : 0;
  return byte;
}

bool RealHost::carrierPresent() {
  if (!remote) return false;
  pumpRemote();
  return remote->connected();
}

uint64_t RealHost::clockMicroseconds() { return MonotonicMicroseconds(); }

// ---- waiting ------------------------------------------------------------------------------

// The door's input stream polls for the rest of a sequence after every ESC; after a lone one
// the remote line has already waited for it, so those polls need not wait again.
void RealHost::emptyPoll() {
  if (pollsAfterLoneEscape > 0) {
    --pollsAfterLoneEscape;
    endOnSignal();
    return;
  }
  waitForInput(pacer.nextEmptyWait());
}

bool RealHost::inputWaiting() const { return (local && local->keyReady()) || (remote && remote->hasBytes()); }

// The wait, shortened to the moment a lone ESC or a held sequence becomes due.
uint64_t RealHost::nearestDeadline(uint64_t timeoutMicroseconds) const {
  uint64_t now = MonotonicMicroseconds();
  uint64_t wait = timeoutMicroseconds;
  auto shorten = [&](uint64_t deadline) { wait = std::min(wait, deadline > now ? deadline - now : 0); };
  if (local && local->deadline() != KeyDecoder::NoDeadline) shorten(local->deadline());
  if (remote && remote->heldUntilMilliseconds()) shorten(*remote->heldUntilMilliseconds() * 1000 + 1000);
  return wait;
}

void RealHost::waitForInput(uint64_t timeoutMicroseconds) {
  endOnSignal();
  if (inputWaiting()) return;
  std::array<pollfd, 3> sources{};
  nfds_t count = 0;
  for (int fd : {local ? local->inputFd() : -1, remote ? remote->inputFd() : -1, SignalWatch::wakeFd()}) {
    if (fd >= 0) sources[count++] = {fd, POLLIN, 0};
  }
  uint64_t wait = nearestDeadline(timeoutMicroseconds);
  timespec limit = FromMicroseconds(wait);
  ppoll(sources.data(), count, wait == NoTimeout ? nullptr : &limit, nullptr);
  endOnSignal();
}

void RealHost::sleepMilliseconds(uint32_t milliseconds) {
  uint64_t end = clockMicroseconds() + uint64_t{milliseconds} * 1000;
  for (;;) {
    endOnSignal();
    uint64_t now = clockMicroseconds();
    if (now >= end) return;
    timespec limit = FromMicroseconds(end - now);
    ppoll(nullptr, 0, &limit, nullptr);
  }
}
