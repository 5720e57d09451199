// SPDX-License-Identifier: MIT
// Counts the bytes that one terminal encoder sends while door code runs on the test host,
// by the virtual time of each flush, and keeps the screen as it stood at each phase's end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/terminal/terminal_encoder.hpp"
#include "host/testing/test_host.hpp"
#include "tests/host/ansi_terminal.hpp"

class WireRecorder {
 public:
  // Attaches an encoder to the host's terminals.
  WireRecorder(TestHost& host, TerminalCharset charset);

  // Names the bytes flushed from `atMilliseconds` on (until the next mark).
  void mark(uint32_t atMilliseconds, const std::string& phase);

  size_t bytesOf(const std::string& phase) const;
  std::string sentIn(const std::string& phase) const;
  // A blank screen for a phase that sent nothing.
  const ScreenModel& screenAtEndOf(const std::string& phase) const;
  // Bytes flushed in [from, to) of virtual time.
  size_t bytesBetween(uint32_t fromMilliseconds, uint32_t toMilliseconds) const;
  // The same bytes themselves.
  std::string sentBetween(uint32_t fromMilliseconds, uint32_t toMilliseconds) const;
  size_t totalBytes() const;
  // Whether the terminal fed with every byte shows the screen model.
  bool terminalShowsModel(const ScreenModel& model) const;

 private:
  struct Flush {
    uint64_t atMicroseconds;
    size_t bytes;
    std::string sent;
  };

  void record(const ScreenModel& model);
  std::string phaseAt(uint64_t atMicroseconds) const;

  TestHost& host;
  TerminalEncoder encoder;
  AnsiTerminal terminal;
  std::map<uint64_t, std::string> marks;  // start in microseconds → phase
  std::vector<Flush> flushes;
  std::map<std::string, ScreenModel> screens;
};
