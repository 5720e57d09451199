// SPDX-License-Identifier: MIT
#include "bench/wire_recorder.hpp"

namespace {

// Records what the encoder sends for each screen the host hands over, stamped with virtual time,
// and answers questions about it afterwards. Each non-empty flush also goes to a terminal
// emulation, which terminalShowsModel later compares with the model. Screens are filed under their
// phase while recording, but bytes are matched to phases only when asked for, so the marks must be
// set before the run for the two to agree.
AnsiTerminal::Habits HabitsFor(TerminalCharset charset) {
  AnsiTerminal::Habits habits;
  habits.utf8 = charset == TerminalCharset::Utf8;
  return habits;
}

}  // namespace

WireRecorder::WireRecorder(TestHost& testHost, TerminalCharset charset)
    : host(testHost), encoder(charset), terminal(HabitsFor(charset)) {
  // The callback holds this object's address, so the recorder must stay in place for as long as
  // the host may call it.
  host.attachTerminal([this](const ScreenModel& model) { record(model); });
}

void WireRecorder::mark(uint32_t atMilliseconds, const std::string& phase) {
  // Widened before multiplying, since 32 bits of microseconds run out after about 71 minutes. A
  // second mark at the same time replaces the first.
  marks[uint64_t{atMilliseconds} * 1000] = phase;
}

void WireRecorder::record(const ScreenModel& model) {
  std::string bytes = encoder.flush(model);
  // A flush without bytes leaves no trace, so a phase made only of these has no entry in screens.
  if (bytes.empty()) return;
  terminal.receive(bytes);
  uint64_t now = host.nowMicroseconds();
  flushes.push_back({now, bytes.size(), bytes});
  // Each later flush of a phase overwrites its screen, which leaves the one at the phase's end.
  screens.insert_or_assign(phaseAt(now), model);
}

std::string WireRecorder::phaseAt(uint64_t atMicroseconds) const {
  // Finds the first mark later than the time, then steps back one. With marks at 0 and 5000000,
  // time 4999999 belongs to the first and 5000000 to the second; a time before the first mark has
  // no phase.
  auto after = marks.upper_bound(atMicroseconds);
  return after == marks.begin() ? "" : std::prev(after)->second;
}

size_t WireRecorder::bytesOf(const std::string& phase) const {
  size_t bytes = 0;
  for (const Flush& flush : flushes) {
    if (phaseAt(flush.atMicroseconds) == phase) bytes += flush.bytes;
  }
  return bytes;
}

std::string WireRecorder::sentIn(const std::string& phase) const {
  std::string sent;
  for (const Flush& flush : flushes) {
    if (phaseAt(flush.atMicroseconds) == phase) sent += flush.sent;
  }
  return sent;
}

const ScreenModel& WireRecorder::screenAtEndOf(const std::string& phase) const {
  static const ScreenModel blank;
  auto found = screens.find(phase);
  return found == screens.end() ? blank : found->second;
}

size_t WireRecorder::bytesBetween(uint32_t fromMilliseconds, uint32_t toMilliseconds) const {
  size_t bytes = 0;
  for (const Flush& flush : flushes) {
    // The end is excluded, so adjoining ranges never count a flush twice: 5000 to 5100 takes
    // 5099999 microseconds but leaves 5100000 to the next range.
    if (flush.atMicroseconds >= uint64_t{fromMilliseconds} * 1000 &&
        flush.atMicroseconds < uint64_t{toMilliseconds} * 1000) {
      bytes += flush.bytes;
    }
  }
  return bytes;
}

std::string WireRecorder::sentBetween(uint32_t fromMilliseconds, uint32_t toMilliseconds) const {
  std::string sent;
  for (const Flush& flush : flushes) {
    if (flush.atMicroseconds >= uint64_t{fromMilliseconds} * 1000 &&
        flush.atMicroseconds < uint64_t{toMilliseconds} * 1000) {
      sent += flush.sent;
    }
  }
  return sent;
}

size_t WireRecorder::totalBytes() const {
  size_t bytes = 0;
  for (const Flush& flush : flushes) bytes += flush.bytes;
  return bytes;
}

bool WireRecorder::terminalShowsModel(const ScreenModel& model) const {
  if (!terminal.faults().empty()) return false;
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      ScreenModel::Cell shown = terminal.cell(column, row);
      ScreenModel::Cell wanted = model.cell(column, row);
      bool blanks = shown.character == ' ' && (wanted.character == ' ' || wanted.character == 0);
      // A blank shows no foreground, so only the high four bits of its attribute must agree: 0x07
      // matches 0x0F, but not 0x17. Any other cell must be equal in full.
      if (blanks ? (shown.attribute & 0xF0) != (wanted.attribute & 0xF0) : !(shown == wanted)) return false;
    }
  }
  return terminal.column() == model.cursorColumn() && terminal.row() == model.cursorRow();
}
