// SPDX-License-Identifier: MIT
#include "host/core/real_host.hpp"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "host/core/sysop_note.hpp"
#include "host/process/signal_watch.hpp"
#include "host/terminal/screen_size.hpp"

namespace {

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

timespec AsTimespec(std::chrono::microseconds span) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  return {static_cast<time_t>(seconds.count()),
          static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds).count())};
}

}  // namespace

RealHost::RealHost(const Connections& connections)
    : localEncoder(connections.localCharset, false),
      remoteEncoder(connections.remoteCharset, connections.remote && connections.remote->telnet),
      screenLinesFromWindow(connections.screenLinesFromWindow) {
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
    remote->discardTypeAhead(currentTime());
    firstScreenSent = true;
  }
  remote->send(bytes);
}

void RealHost::tellSysop(const std::string& note) {
  if (isatty(STDERR_FILENO)) {
    SendToSystemLog(note);
  } else {
    TellSysop(note);
  }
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

uint16_t RealHost::pollLocalKey() {
  endOnSignal();
  if (!local) return Key::None;
  const HostTime time = currentTime();
  local->pump(time);
  return local->takeKey(time);
}

// The line is read (and the clock asked) only once what it gave before has been taken.
void RealHost::pumpRemote() {
  if (!remote->hasBytes()) remote->pump(currentTime());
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
  return remote->takeByte();
}

bool RealHost::loneEscapeHandedOn() { return remote && remote->loneEscapeTaken(); }

bool RealHost::carrierPresent() {
  if (!remote) return false;
  pumpRemote();
  return remote->connected();
}

HostTime RealHost::currentTime() { return HostClock::now(); }

// ---- waiting ------------------------------------------------------------------------------

bool RealHost::inputWaiting() const { return (local && local->keyReady()) || (remote && remote->hasBytes()); }

// The wait, shortened to the moment a lone ESC on the keyboard or a sequence the line holds
// becomes due.
HostTime RealHost::nearestDeadline(HostTime until) const {
  if (local) until = std::min(until, local->deadline());
  if (remote) until = std::min(until, remote->heldUntil());
  return until;
}

void RealHost::waitForInput(HostTime until) {
  endOnSignal();
  if (inputWaiting()) return;
  until = nearestDeadline(until);
  const HostTime start = currentTime();
  if (until <= start) return;
  std::array<pollfd, 3> sources{};
  nfds_t count = 0;
  for (int fd : {local ? local->inputFd() : -1, remote ? remote->inputFd() : -1, SignalWatch::wakeFd()}) {
    if (fd >= 0) sources[count++] = {fd, POLLIN, 0};
  }
  const timespec limit = AsTimespec(until - start);
  ppoll(sources.data(), count, until == Never ? nullptr : &limit, nullptr);
  endOnSignal();
}

void RealHost::sleepFor(std::chrono::milliseconds duration) {
  const HostTime end = currentTime() + duration;
  for (HostTime time = currentTime(); time < end; time = currentTime()) {
    endOnSignal();
    const timespec limit = AsTimespec(end - time);
    ppoll(nullptr, 0, &limit, nullptr);
  }
  endOnSignal();
}
