#include "host/process/run_limits.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint64_t MicrosecondsPerSecond = 1'000'000;
constexpr double DefaultIdleMinutes = 10;
constexpr uint8_t NoticeColor = 0x1E;  // yellow on blue, as the status box's texts

// Puts one cell into the model without moving anything else the door relies on.
void PutCell(ScreenModel& model, int column, int row, const ScreenModel::Cell& cell) {
  model.gotoXY(column, row);
  model.setAttribute(cell.attribute);
  model.putByte(cell.character);
}

}  // namespace

RunLimits::RunLimits(uint64_t start, std::optional<int64_t> secondsLeft, uint64_t idleMicroseconds)
    : idleSpan(idleMicroseconds), idleLead(std::min(NoticeLead, idleMicroseconds / 2)) {
  if (secondsLeft)
    timeUp = start + static_cast<uint64_t>(std::max<int64_t>(*secondsLeft, 0)) * MicrosecondsPerSecond;
  noteInput(start);
}

void RunLimits::noteInput(uint64_t now) {
  if (idleSpan == 0) return;
  const bool idleWasNext = idleEnd <= timeUp;
  idleEnd = idleSpan > Never - now ? Never : now + idleSpan;
  // The notice said the run ends for idleness; it no longer does within the minute.
  if (noticeShown && idleWasNext && end() > now + lead()) {
    noticeShown = false;
    withdrawDue = true;
  }
}

RunLimits::Step RunLimits::check(uint64_t now) {
  if (now >= end()) return Step::End;
  if (withdrawDue) {
    withdrawDue = false;
    return Step::WithdrawNotice;
  }
  if (noticeShown || end() == Never || now + lead() < end()) return Step::Nothing;
  noticeShown = true;
  return idleEnd < timeUp ? Step::NoticeIdle : Step::NoticeTimeUp;
}

uint64_t RunLimits::nextCheck() const {
  if (withdrawDue) return 0;
  const uint64_t last = end();
  if (last == Never || noticeShown) return last;
  return last > lead() ? last - lead() : 0;
}

uint64_t IdleMicroseconds(const std::string& setting) {
  double minutes = DefaultIdleMinutes;
  if (!setting.empty()) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(setting.c_str(), &end);
    if (errno == 0 && *end == '\0' && std::isfinite(value) && value >= 0 && value <= 100000) minutes = value;
  }
  return static_cast<uint64_t>(minutes * 60 * MicrosecondsPerSecond);
}

void StatusNotice::show(ScreenModel& model, int row, const std::string& text) {
  const int column = model.cursorColumn();
  const int cursorRow = model.cursorRow();
  const uint8_t attribute = model.attribute();
  for (int index = 0; index < Width; ++index) {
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
  shownRow = 0;
  for (int index = 0; index < Width; ++index) {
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
