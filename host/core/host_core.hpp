// What every host of ours shares: the data block, the screen model with the terminals
// attached to it, the output services, and the host's own key waits and line input.
// A subclass supplies the sources (a local key source, a remote byte source, the carrier,
// a clock) and the ways to wait, sleep and end the run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/bbs/ini_reader.hpp"
#include "host/process/run_limits.hpp"
#include "host/terminal/screen_model.hpp"
#include "term/host.hpp"
#include "term/key_decoder.hpp"

class HostCore : public Host {
 public:
  static constexpr uint64_t NoTimeout = UINT64_MAX;

  HostCore();

  // A terminal that follows the screen model: its flush is called at every flush point
  // (before each wait, poll, delay and the end of the door) to bring it up to date.
  void attachTerminal(std::function<void(const ScreenModel&)> flush);
  void flushTerminals();

  // The run's own end from now: the caller's time (absent: none) and the idle time (0:
  // never); `language` picks the notices' texts. No limit until this is called.
  void startRunLimits(std::optional<int64_t> secondsLeft, uint64_t idleMicroseconds, int language);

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
  virtual uint64_t clockMicroseconds() = 0;
  // A poll found nothing: the host's brief pause that keeps polling loops cheap.
  virtual void emptyPoll() = 0;
  // Waits until input may have come or `timeoutMicroseconds` passed (NoTimeout: no
  // limit). A host with its own pending deadlines (a local lone ESC) shortens the wait.
  virtual void waitForInput(uint64_t timeoutMicroseconds) = 0;
  virtual void sleepMilliseconds(uint32_t milliseconds) = 0;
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
  uint64_t boundedByRunLimits(uint64_t timeoutMicroseconds);

  HostDataBlock dataBlock;
  ScreenModel model;
  IniFiles ownIniFiles;
  IniFiles* iniFiles = &ownIniFiles;
  std::vector<std::function<void(const ScreenModel&)>> terminals;
  KeyDecoder remoteKeys{KeyDecoder::HostWaits()};
  uint16_t localLookahead = Key::None;  // a key that localKeyWaiting saw and nobody took
  int16_t pendingScanCode = -1;         // the second half of an extended local key
  int16_t putBack = -1;                 // a remote byte given back, read before the line
  RunLimits limits;
  StatusNotice notice;
  int noticeLanguage = 1;
};
