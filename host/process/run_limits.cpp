// SPDX-License-Identifier: MIT
#include "host/process/run_limits.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double DefaultIdleMinutes = 10;
constexpr uint8_t NoticeColor = 0x1E;  // yellow on blue, as the status box's texts

// Puts one cell into the model without moving anything else the door relies on.
void PutCell(ScreenModel& model, int column, int row, const ScreenModel::Cell& cell) {
  model.gotoXY(column, row);
  model.setAttribute(cell.attribute);
  model.putByte(cell.character);
}

// `time` + `span`, or Never where that lies beyond what the clock can tell.
HostTime Later(HostTime time, std::chrono::microseconds span) {
  // The span is compared with the room left up to Never, so a sum beyond Never is not formed at
  // all.
  return span > Never - time ? Never : time + span;
}

}  // namespace

RunLimits::RunLimits(HostTime start, std::optional<std::chrono::seconds> timeLeft,
                     std::chrono::microseconds idleTime)
    : idleSpan(idleTime), idleLead(std::min(NoticeLead, idleTime / 2)) {
  // A negative time left counts as 0, which puts the end at the start itself.
  if (timeLeft) timeUp = Later(start, std::max(*timeLeft, std::chrono::seconds(0)));
  // The start counts as a key press, so the idle time runs from here; with an idle time of 0 this
  // does nothing and idleEnd stays Never.
  noteInput(start);
}

void RunLimits::noteInput(HostTime now) {
  if (idleSpan.count() == 0) return;
  // This has to be read before idleEnd moves, as it tells which end the shown notice was about.
  const bool idleWasNext = idleEnd <= timeUp;
  idleEnd = Later(now, idleSpan);
  // The notice said the run ends for idleness; it no longer does within the minute.
  if (noticeShown && idleWasNext && end() > Later(now, lead())) {
    // With 10 idle minutes, a key at 9:30 moves the idle end to 19:30 and the notice goes. If the
    // time is up at 10:15, that is within the minute, so the notice stays. Clearing noticeShown
    // lets check() announce the new end later.
    noticeShown = false;
    withdrawDue = true;
  }
}

RunLimits::Step RunLimits::check(HostTime now) {
  // A caller whose time was up at the start is told so before the end, as any other.
  if (now >= end() && !noticeShown && end() == timeUp) {
    // The flag makes the next check() skip this branch and return End.
    noticeShown = true;
    return Step::NoticeTimeUp;
  }
  if (now >= end()) return Step::End;
  if (withdrawDue) {
    withdrawDue = false;
    return Step::WithdrawNotice;
  }
  if (noticeShown || end() == Never || Later(now, lead()) < end()) return Step::Nothing;
  noticeShown = true;
  // When both ends fall together the time limit is named, since a key could not put that one off.
  return idleEnd < timeUp ? Step::NoticeIdle : Step::NoticeTimeUp;
}

HostTime RunLimits::nextCheck() const {
  // A moment before any other makes the withdrawal due at once.
  if (withdrawDue) return HostTime::min();
  const HostTime last = end();
  if (last == Never || noticeShown) return last;
  return last - lead();
}

std::chrono::microseconds IdleTime(const std::string& setting) {
  double minutes = DefaultIdleMinutes;
  // strtod would read an empty setting as 0 with nothing left over, which would switch the idle
  // end off instead of keeping the default.
  if (!setting.empty()) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(setting.c_str(), &end);
    if (errno == 0 && *end == '\0' && std::isfinite(value) && value >= 0 && value <= 100000) minutes = value;
  }
  // The ratio makes the unit a minute, so 0.5 becomes 30,000,000 microseconds.
  return std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::duration<double, std::ratio<60>>(minutes));
}

void StatusNotice::show(ScreenModel& model, int row, const std::string& text) {
  // PutCell moves the cursor and changes the attribute, which the door goes on writing with, so
  // both are saved here and put back at the end.
  const int column = model.cursorColumn();
  const int cursorRow = model.cursorRow();
  const uint8_t attribute = model.attribute();
  for (int index = 0; index < Width; ++index) {
    // The old cell must be saved before PutCell overwrites it. A short text is padded with blanks
    // to the full width, and a longer one is cut.
    covered[index] = model.cell(FirstColumn + index, row);
    const char character = index < static_cast<int>(text.size()) ? text[static_cast<size_t>(index)] : ' ';
    written[index] = {static_cast<uint8_t>(character), NoticeColor};
    PutCell(model, FirstColumn + index, row, written[index]);
  }
  shownRow = row;
  model.gotoXY(column, cursorRow);
  model.setAttribute(attribute);
}

void StatusNotice::withdraw(ScreenModel& model) {
  if (shownRow == 0) return;
  const int row = shownRow;
  // Cleared before the comparison, so the notice counts as gone even when its cells are left
  // alone.
  shownRow = 0;
  for (int index = 0; index < Width; ++index) {
    // One changed cell is enough to leave the whole row, because the covered cells are then out of
    // date.
    if (!(model.cell(FirstColumn + index, row) == written[index])) return;
  }
  const int column = model.cursorColumn();
  const int cursorRow = model.cursorRow();
  const uint8_t attribute = model.attribute();
  for (int index = 0; index < Width; ++index) PutCell(model, FirstColumn + index, row, covered[index]);
  model.gotoXY(column, cursorRow);
  model.setAttribute(attribute);
}

std::string TimeUpNotice(int language) {
  return language == 1 ? " Your time is up in a minute: the door ends then."
                       : " Deine Zeit ist in einer Minute um: dann endet die Tuer.";
}

std::string IdleNotice(int language) {
  return language == 1 ? " No key for a while: the door ends in a minute unless you press one."
                       : " Lange keine Taste: die Tuer endet in einer Minute, drueck eine Taste.";
}
