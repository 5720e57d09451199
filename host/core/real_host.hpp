// SPDX-License-Identifier: MIT
// The host of a real run: the local terminal, a remote caller's connection, or both (the
// local terminal then shows the caller's screen and its keyboard is the local keyboard).
// Each connected terminal has its own encoder. A poll that finds nothing sleeps in ppoll()
// on every source that can wake the door (the keyboard, the caller, the signal pipe) until
// one does or the next moment something is due; a signal that asks for the end makes the
// next service call end the door.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/core/host_core.hpp"
#include "host/line/local_terminal.hpp"
#include "host/line/remote_line.hpp"
#include "host/terminal/terminal_encoder.hpp"

// Thrown by the real host to leave the door's code; only the door runner catches it.
struct RealHostExit {};

class RealHost : public HostCore {
 public:
  struct Connections {
    int localInputFd = -1;   // -1: no local keyboard
    int localOutputFd = -1;  // -1: no local screen
    TerminalCharset localCharset = TerminalCharset::Utf8;
    std::optional<RemoteLine::Settings> remote;  // absent: a local login
    TerminalCharset remoteCharset = TerminalCharset::Cp437;
    bool screenLinesFromWindow = false;  // a telnet caller's window rows set the screen lines
  };

  explicit RealHost(const Connections& connections);
  ~RealHost() override;
  RealHost(const RealHost&) = delete;  // one owner of the terminals and the line
  RealHost& operator=(const RealHost&) = delete;

  // The last flush of the run and a plain attribute for whatever the terminals show next.
  void finish();
  void restoreTerminals();

  // The probes answer as plain DOS: no OS/2, no Windows, no DESQview.
  HostProbeAnswers probeAnswers() override { return {}; }
  // To the system log; to stderr as well unless that is a terminal, where the line would
  // land in the middle of the screen.
  void tellSysop(const std::string& note) override;

 protected:
  uint16_t pollLocalKey() override;
  int16_t pollRemoteByte() override;
  bool carrierPresent() override;
  HostTime currentTime() override;
  bool loneEscapeHandedOn() override;
  void waitForInput(HostTime until) override;
  void emptyPoll(HostTime until) override { waitForInput(until); }
  void sleepFor(std::chrono::milliseconds duration) override;
  [[noreturn]] void endRun() override;

 private:
  void endOnSignal();
  bool inputWaiting() const;
  HostTime nearestDeadline(HostTime until) const;
  void sendToRemote(const std::string& bytes);
  void pumpRemote();
  void refuseSmallWindow(int columns, int rows);

  std::unique_ptr<LocalTerminal> local;
  std::unique_ptr<RemoteLine> remote;
  TerminalEncoder localEncoder;
  TerminalEncoder remoteEncoder;
  bool screenLinesFromWindow = false;
  bool firstScreenSent = false;  // to the remote caller
  bool windowRefused = false;    // the caller was told the window is too small: nothing more to draw
};
