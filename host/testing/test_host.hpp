// SPDX-License-Identifier: MIT
// The test host: the same services as the real host, on the screen model without a tty.
// Local keys, remote bytes and carrier changes are scripted at virtual times; HostDelay and
// every empty poll advance a virtual clock instead of sleeping; every service call is
// logged (by a logging layer over it); HostExit returns control to the test. Construction
// installs it (under its logging layer) as the active host, destruction restores the
// previous one.
// Clock: HostDelay advances it; every empty poll (HostRemoteGetChar giving -1, keyboard
// status false) advances it by 100 µs, or, once waitLikeTheRealHost() is called, sleeps as
// the real host's does; a wait with nothing to read jumps it to the next scripted event or
// the next due moment, whichever comes first. A door that waits when no scripted event is
// left (blocking, or polling for more than 10 s of virtual time) ends the run with
// Outcome::ScriptExhausted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/host_core.hpp"
#include "host/terminal/screen_model.hpp"
#include "host/testing/logged_host.hpp"
#include "term/host.hpp"

class TestHost : public HostCore {
 public:
  // How a run of door code ended.
  enum class Outcome {
    Returned,        // the code returned normally
    Exited,          // HostExit was called, or the host ended the door (carrier lost)
    ScriptExhausted  // the door waited for input that the script never gives
  };

  TestHost();
  ~TestHost() override;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // ---- scripting ----
  // Each event becomes visible once the virtual clock reaches `atMilliseconds`
  // (default: at once). Events keep their order.
  void addLocalKey(uint16_t key, uint32_t atMilliseconds = 0);  // Key:: codes or characters
  void addLocalKeys(const std::string& characters, uint32_t atMilliseconds = 0);
  void addRemoteBytes(const std::string& bytes, uint32_t atMilliseconds = 0);
  void setCarrier(bool present, uint32_t atMilliseconds = 0);  // present at start
  void setProbeAnswers(const HostProbeAnswers& answers);

  static constexpr std::chrono::microseconds EmptyPollTime{100};
  // From now on an empty poll sleeps as the real host's does: until the next scripted event
  // or the next moment something is due, and not at all for a read of the line right after
  // a lone ESC (a scripted ESC with no byte due with it counts as one the line waited for).
  void waitLikeTheRealHost();
  static constexpr std::chrono::seconds IdlePollingLimit{10};

  // Runs door code until it returns or ends through HostExit (or the script runs dry).
  // A lost carrier in one of the host's own waits on a remote login ends it as Exited.
  Outcome run(const std::function<void()>& doorCode);

  // ---- inspection ----
  std::vector<std::string> textRows() const;      // 25 rows of 80 CP437 bytes
  std::vector<std::string> textRowsUtf8() const;  // the same rows, each byte as its Unicode glyph
  std::string textRow(int row) const;             // 1-based, CP437
  // 25 rows of 80 characters: each cell's attribute as the legend's character ('?' if absent).
  std::vector<std::string> attributeRows(const std::map<uint8_t, char>& legend) const;
  std::vector<std::string> attributeRowsHex() const;  // 25 rows of 160 hex digits
  uint32_t now() const;                               // virtual milliseconds since construction
  uint64_t nowMicroseconds() const;
  // The virtual times, in microseconds, at which the door woke from a wait that slept: what
  // a real host's ppoll() returns are.
  const std::vector<uint64_t>& wakes() const;

  // The call log of the logging layer that the door calls (see LoggedHost for its format).
  const std::vector<std::string>& calls() const { return logged.calls(); }
  void clearCalls() { logged.clearCalls(); }

  HostProbeAnswers probeAnswers() override;
  void tellSysop(const std::string& note) override { notes.push_back(note); }
  const std::vector<std::string>& sysopNotes() const { return notes; }

 protected:
  uint16_t pollLocalKey() override;
  int16_t pollRemoteByte() override;
  bool carrierPresent() override;
  HostTime currentTime() override;
  bool loneEscapeHandedOn() override;
  void waitForInput(HostTime until) override;
  void emptyPoll(HostTime until) override;
  void sleepFor(std::chrono::milliseconds duration) override;
  [[noreturn]] void endRun() override;

 private:
  void delivered();  // a poll found a key or a byte

  struct Implementation;
  std::unique_ptr<Implementation> state;  // scripted events and the clock
  HostProbeAnswers probes;
  std::vector<std::string> notes;
  LoggedHost logged{*this};  // what is installed: every call logged, then done here
  Host* previousHost;
};
