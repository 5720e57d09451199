// SPDX-License-Identifier: MIT
// The remote caller's connection: an inherited socket, or standard input and output that
// the BBS bridges to the caller. Reads and writes never block; telnet commands are taken out
// and answered, the caller's terminal is asked what it is before its keys are read, the
// caller's key dialect is rewritten into the ANSI-BBS forms, and what is
// left waits here for the door, up to BacklogBytes: past that the line is not read, and the
// kernel's flow control holds the caller back. The carrier drops for good once the peer has
// gone.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_descriptor.hpp"
#include "host/core/host_clock.hpp"
#include "host/line/key_dialect.hpp"
#include "host/line/telnet_filter.hpp"
#include "host/line/terminal_identity.hpp"
#include "host/line/terminal_mode.hpp"
#include "host/line/utf8_input.hpp"

class RemoteLine {
 public:
  struct Settings {
    int inputFd = 0;
    int outputFd = 1;
    bool telnet = false;
    KeyDialect keys = KeyDialect::AnsiBbs;
    // The caller types UTF-8, which becomes CP437 for the door. Without it the caller may
    // still type UTF-8 that a BBS passes on, whatever the key dialect.
    bool utf8 = false;
    int abandonFd = -1;  // readable once the run is to end: a stalled send gives up at once
    // Ask the caller's terminal what it is (its device attributes; on telnet its name too),
    // and take the key dialect from its answer (when no option named the dialect).
    bool identifyTerminal = false;
  };

  static constexpr size_t BacklogBytes = 65536;  // plenty for a paste into the window

  explicit RemoteLine(const Settings& settings);
  ~RemoteLine();
  RemoteLine(const RemoteLine&) = delete;
  RemoteLine& operator=(const RemoteLine&) = delete;

  // Reads whatever has arrived; true when any byte came (commands included).
  bool pump(HostTime now);
  // Reads away and drops every key that has arrived so far (a terminal's input queue is
  // flushed first), so that what a caller typed for the BBS before the door's first screen
  // answers nothing in the door; telnet commands among it are still answered.
  void discardTypeAhead(HostTime now);
  int16_t takeByte();  // the next byte for the door, or -1
  // The byte taken last was an ESC with nothing behind it. The line hands on a sequence
  // whole, and a lone ESC only once nothing has followed it for its hold, so nothing of a
  // sequence can come after this ESC any more.
  bool loneEscapeTaken() const { return escapeAlone; }
  bool hasBytes() const { return !doorBytes.empty(); }
  bool connected() const { return carrier; }
  // The rows of the caller's window, as a telnet client tells them.
  std::optional<int> windowRows() const { return telnetFilter.windowRows(); }
  std::optional<int> windowColumns() const { return telnetFilter.windowColumns(); }
  // When a sequence held back by the key rewriter is due to be released, or Never.
  HostTime heldUntil() const;

  // Sends bytes as they are (the encoder has already escaped them for telnet); a peer that
  // has gone or that takes nothing for StallLimit drops the carrier. A send that would wait
  // sleeps until there is room, the abandon descriptor is readable (then it gives up), or
  // the stall's bound.
  void send(std::string_view bytes);

  // -1 once the peer has gone, so that a wait no longer wakes for it.
  int inputFd() const { return carrier ? settings.inputFd : -1; }
  // The pty behind --stdio gets its modes back, a shared output descriptor its flags.
  void restore();

 private:
  static constexpr std::chrono::seconds StallLimit{20};

  long readSome(char* buffer, size_t size);
  long writeSome(std::string_view bytes);
  bool waitWritable(HostTime stallBound);
  bool abandoned() const;
  void takeReceived(std::string_view bytes, HostTime now);
  void takeCallerBytes(std::string data, HostTime now);
  void followIdentity();
  void takeData(std::string_view data, HostTime now);

  Settings settings;
  RawTerminalMode terminalMode;  // of a pty behind --stdio; nothing on a socket or a pipe
  // Sockets are read and written per call without blocking; stdin and stdout may differ.
  bool inputIsSocket = false;
  bool outputIsSocket = false;
  // A pipe or terminal as output is written through an open of its own without blocking, so
  // that the descriptor the BBS shares keeps its flags; none where the output is written as it
  // is. Where no open of its own can be had, the shared one is made non-blocking for the run.
  FileDescriptor ownOutput;
  int sharedFlags = -1;  // the shared descriptor's flags before, while they are changed
  bool carrier = true;
  TelnetFilter telnetFilter;
  TerminalIdentification identification;
  std::optional<KeyDialect> identifiedDialect;
  KeyDialectRewriter rewriter;
  Utf8InputDecoder utf8Input;
  Cp437LineInput cp437Input;
  bool cp437MayBeUtf8 = false;
  std::deque<uint8_t> doorBytes;
  bool escapeAlone = false;
};
