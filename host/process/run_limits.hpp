// When a run ends by itself: the caller's time from the drop file is up, or the caller typed
// nothing for the idle time of VELDRIN.INI. A minute before either end the caller is told on
// the status row; a key puts the idle end off again and takes that notice away. The end is
// a hang-up's: nothing written, the terminal restored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "host/terminal/screen_model.hpp"

// The rule alone, with the time as an input (microseconds of the host's clock).
class RunLimits {
 public:
  static constexpr uint64_t Never = UINT64_MAX;
  // The notice comes a minute before the end; before an idle end of less than two minutes
  // (a setting for trials), half the idle time before.
  static constexpr uint64_t NoticeLead = 60'000'000;

  enum class Step { Nothing, NoticeTimeUp, NoticeIdle, WithdrawNotice, End };

  RunLimits() = default;  // no limit at all
  // `secondsLeft` absent: no time limit; `idleMicroseconds` 0: never idle.
  RunLimits(uint64_t start, std::optional<int64_t> secondsLeft, uint64_t idleMicroseconds);

  // The caller pressed a key or sent a byte.
  void noteInput(uint64_t now);
  // What is due at `now`; a notice is given once, and withdrawn once when a key put the
  // idle end off.
  Step check(uint64_t now);
  // The next moment at which check() has something to do, or Never.
  uint64_t nextCheck() const;

 private:
  uint64_t end() const { return idleEnd < timeUp ? idleEnd : timeUp; }
  uint64_t lead() const { return idleEnd < timeUp ? idleLead : NoticeLead; }

  uint64_t timeUp = Never;
  uint64_t idleSpan = 0;
  uint64_t idleLead = NoticeLead;
  uint64_t idleEnd = Never;
  bool noticeShown = false;
  bool withdrawDue = false;
};

// IdleMinutes of VELDRIN.INI: the default 10, 0 for never; decimals allowed (0.5 is half a
// minute). A value that is no number keeps the default.
uint64_t IdleMicroseconds(const std::string& setting);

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
