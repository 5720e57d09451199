// SPDX-License-Identifier: MIT
// What every host of ours shares: the data block, the screen model with the terminals
// attached to it, the output services, and the host's own key waits and line input.
// A subclass supplies the sources (a local key source, a remote byte source, the carrier,
// a clock) and the ways to wait, sleep and end the run. A door that waits sleeps until its
// input wakes it or the next moment that something is due.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/bbs/ini_reader.hpp"
#include "host/core/host_clock.hpp"
#include "host/process/run_limits.hpp"
#include "host/terminal/screen_model.hpp"
#include "term/host.hpp"
#include "term/key_decoder.hpp"

class HostCore : public Host {
 public:
  HostCore();

  // A terminal that follows the screen model: its flush is called at every flush point
  // (before each wait, poll, delay and the end of the door) to bring it up to date.
  void attachTerminal(std::function<void(const ScreenModel&)> flush);
  void flushTerminals();

  // The run's own end from now: the caller's time (absent: none) and the idle time (0:
  // never); `language` picks the notices' texts. No limit until this is called.
  void startRunLimits(std::optional<std::chrono::seconds> timeLeft, std::chrono::microseconds idleTime,
                      int language);

  ScreenModel& screen() { return model; }
  const ScreenModel& screen() const { return model; }

  // ---- Host ----
  HostDataBlock& data() override { return dataBlock; }
  void print(const char* bytes, int length) override;
  void putChar(int character) override;
  void gotoXY(int16_t column, int16_t row) override;
  void setColor(uint8_t attribute) override;
  void clearToEndOfLine() override;
  uint16_t getKey() override;
  void waitEnter() override;
  char waitKeys(const char* keys) override;
  void input(char* buffer, int16_t maximum, int16_t mode) override;
  void delay(uint32_t milliseconds) override;
  bool localKeyWaiting() override;
  int16_t localGetKey() override;
  int16_t remoteGetChar() override;
  void remotePutBack(uint8_t byte) override;
  bool carrierDetect() override;
  void cursorPosition(uint8_t& row, uint8_t& column) override;
  void readIniValue(const char* file, const char* key, char* buffer, int16_t maximum) override;
  // The settings files the run read before the host came; the door's keys come from them too.
  void shareIniFiles(IniFiles& files) { iniFiles = &files; }
  [[noreturn]] void exitDoor() override;

 protected:
  // ---- what each kind of host supplies ----
  // The next key of the local keyboard, already decoded (Key:: codes), or 0; never waits.
  virtual uint16_t pollLocalKey() = 0;
  // The next byte of the remote line as the door reads it, or -1; never waits.
  virtual int16_t pollRemoteByte() = 0;
  virtual bool carrierPresent() = 0;
  virtual HostTime currentTime() = 0;
  // The byte the line handed on last was an ESC with nothing behind it: the line has
  // already waited for the rest of a sequence, so a read right after it can find none.
  virtual bool loneEscapeHandedOn() = 0;
  // Waits until input may have come, a signal asks for the end, or `until` (Never: no
  // limit). A host with due moments of its own (a lone ESC on the local keyboard, a
  // sequence the line holds, a stalled send) wakes for them as well.
  virtual void waitForInput(HostTime until) = 0;
  // A poll of the door found nothing: the wait until its input may have come or `until`.
  virtual void emptyPoll(HostTime until) = 0;
  virtual void sleepFor(std::chrono::milliseconds duration) = 0;
  // Leaves the door's code for the host's runner; the terminals are already flushed.
  [[noreturn]] virtual void endRun() = 0;

  // The next key of either source, waiting for it; ends the door when the carrier of a
  // remote login is lost.
  uint16_t waitForKey();

 private:
  uint16_t takeKey();
  uint16_t takeLocalKey();
  uint16_t takeRemoteKey();
  int16_t nextRemoteByte();
  bool carrierLost();
  void eraseLastInputCharacter();
  void keepRunLimits();
  HostTime nextDueMoment();

  HostDataBlock dataBlock;
  ScreenModel model;
  IniFiles ownIniFiles;
  IniFiles* iniFiles = &ownIniFiles;
  std::vector<std::function<void(const ScreenModel&)>> terminals;
  KeyDecoder remoteKeys{KeyDecoder::HostWaits()};
  uint16_t localLookahead = Key::None;  // a key that localKeyWaiting saw and nobody took
  int16_t pendingScanCode = -1;         // the second half of an extended local key
  int16_t putBack = -1;                 // a remote byte given back, read before the line
  // The door reads the line right after it handed on a lone ESC: it counts polls for the
  // rest of a sequence, which cannot come, so they are answered at once.
  bool readingAfterLoneEscape = false;
  RunLimits limits;
  StatusNotice notice;
  int noticeLanguage = 1;
};
