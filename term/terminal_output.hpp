// SPDX-License-Identifier: MIT
// The channel through which the editor windows draw: cursor, colours, characters and
// strings, through the host services or as ANSI sequences, optionally copied into a
// recording file "_OUTPUT_.nnn" in the current directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "term/terminal_stream.hpp"

class TerminalOutput : public TerminalStream {
 public:
  static constexpr uint8_t ToTerminal = 0x01;
  static constexpr uint8_t ToRecording = 0x40;

  TerminalOutput();
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  void setFlags(uint8_t value) { outputFlags = value; }
  uint8_t flags() const { return outputFlags; }

  void setColor(uint8_t attribute);
  void putString(std::string_view text);
  void putChar(char character);
  void gotoXY(int16_t column, int16_t row);

  uint16_t setRecordingFile(const char* name);  // 0 success, 1 the new file did not open
  const char* recordingFileName() const { return recordingName; }

  // The colour sequence of an attribute, for example 0x1F gives "\x1b[0;37;44;1m".
  static const char* BuildColorSequence(uint8_t attribute, char* buffer40);

  static uint16_t OutputCounter();  // streams made so far in this run

 private:
  uint8_t outputFlags = 0;
  FILE* recording = nullptr;
  char recordingName[128] = {};

  bool recordingActive() const;
  void recordText(std::string_view textPart);
  void recordCharacter(char character);
};
