// SPDX-License-Identifier: MIT
// When a run ends by itself: the caller's time from the drop file is up, or the caller typed
// nothing for the idle time of VELDRIN.INI. A minute before either end the caller is told on
// the status row; a key puts the idle end off again and takes that notice away. The end is
// a hang-up's: nothing written, the terminal restored.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/core/host_clock.hpp"
#include "host/terminal/screen_model.hpp"

// The rule alone, with the time as an input.
class RunLimits {
 public:
  // The notice comes a minute before the end; before an idle end of less than two minutes
  // (a setting for trials), half the idle time before.
  static constexpr std::chrono::microseconds NoticeLead = std::chrono::minutes(1);

  enum class Step { Nothing, NoticeTimeUp, NoticeIdle, WithdrawNotice, End };

  RunLimits() = default;  // no limit at all
  // `timeLeft` absent: no time limit; `idleTime` 0: never idle.
  RunLimits(HostTime start, std::optional<std::chrono::seconds> timeLeft, std::chrono::microseconds idleTime);

  // The caller pressed a key or sent a byte.
  void noteInput(HostTime now);
  // What is due at `now`; a notice is given once, and withdrawn once when a key put the
  // idle end off.
  Step check(HostTime now);
  // The next moment at which check() has something to do, or Never.
  HostTime nextCheck() const;

 private:
  HostTime end() const { return std::min(idleEnd, timeUp); }
  std::chrono::microseconds lead() const { return idleEnd < timeUp ? idleLead : NoticeLead; }

  HostTime timeUp = Never;
  std::chrono::microseconds idleSpan{0};
  std::chrono::microseconds idleLead = NoticeLead;
  HostTime idleEnd = Never;
  bool noticeShown = false;
  bool withdrawDue = false;
};

// IdleMinutes of VELDRIN.INI: the default 10, 0 for never; decimals allowed (0.5 is half a
// minute). A value that is no number keeps the default.
std::chrono::microseconds IdleTime(const std::string& setting);

// The notice on the status row (columns 4-76), and the cells it covered, put back when it is
// withdrawn unless the door has written over it meanwhile.
class StatusNotice {
 public:
  void show(ScreenModel& model, int row, const std::string& text);
  void withdraw(ScreenModel& model);

 private:
  static constexpr int FirstColumn = 4;
  static constexpr int Width = 73;
  int shownRow = 0;  // 0: nothing shown
  std::array<ScreenModel::Cell, Width> covered{};
  std::array<ScreenModel::Cell, Width> written{};
};

// The two notices in the door's language (1 English, any other German, as the door's texts).
std::string TimeUpNotice(int language);
std::string IdleNotice(int language);
