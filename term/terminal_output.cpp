// SPDX-License-Identifier: MIT
#include "term/terminal_output.hpp"

#include "base/file_bytes.hpp"
#include "term/host.hpp"

namespace {

uint16_t outputCounter = 0;    // numbers the recording files; never lowered in a run
char sharedColorSequence[40];  // every output stream builds its colour sequence here

// PC colour number (0-7) to ANSI colour number.
constexpr int AnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool DrivesTerminal(uint16_t mode) {
  return mode == TerminalStream::HostMode || mode == TerminalStream::AnsiMode;
}

const char* BuildPositionSequence(int16_t column, int16_t row, char* buffer40) {
  std::snprintf(buffer40, 40, "\x1b[%i;%iH", row, column);
  return buffer40;
}

// The recording file, opened without following a symlink; a fresh stream's file must be new.
FILE* OpenRecording(const char* name, bool mustBeNew) {
  return StreamOver(OpenPrivateFile(name, mustBeNew), "w+b");
}

}  // namespace

TerminalOutput::TerminalOutput() {
  ++outputCounter;
  std::snprintf(recordingName, sizeof recordingName, "_OUTPUT_.%03i", outputCounter);
  recording = OpenRecording(recordingName, true);
}

TerminalOutput::~TerminalOutput() {
  // Only a file this stream made is removed: whatever else had the name stays.
  if (recording != nullptr) {
    std::fclose(recording);
    std::remove(recordingName);
  }
}

uint16_t TerminalOutput::OutputCounter() { return outputCounter; }

const char* TerminalOutput::BuildColorSequence(uint8_t attribute, char* buffer40) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  const char* blink = (attribute & 0x80) != 0 ? ";5" : "";
  if (foreground >= 8) {
    std::snprintf(buffer40, 40, "\x1b[0;%i;%i;1%sm", 30 + AnsiColor[foreground - 8],
                  40 + AnsiColor[background], blink);
  } else {
    std::snprintf(buffer40, 40, "\x1b[0;%i;%i;2%sm", 30 + AnsiColor[foreground], 40 + AnsiColor[background],
                  blink);
  }
  return buffer40;
}

// The recording part of every write: ANSI text into the file, then the flush in any mode.
// Without an open recording file there is nothing to write through.
bool TerminalOutput::recordingActive() const {
  return (outputFlags & ToRecording) != 0 && recording != nullptr;
}

void TerminalOutput::recordText(std::string_view textPart) {
  if (!recordingActive()) return;
  if (mode() == AnsiMode) std::fwrite(textPart.data(), 1, textPart.size(), recording);
  std::fflush(recording);
}

void TerminalOutput::recordCharacter(char character) {
  if (!recordingActive()) return;
  if (mode() == AnsiMode) std::fprintf(recording, "%c", character);
  std::fflush(recording);
}

void TerminalOutput::setColor(uint8_t attribute) {
  if ((outputFlags & ToTerminal) != 0) {
    if (mode() == HostMode) HostSetColor(attribute);
    if (mode() == AnsiMode) HostPrintf("%s", BuildColorSequence(attribute, sharedColorSequence));
  }
  if ((outputFlags & ToRecording) != 0 && mode() == AnsiMode) {
    BuildColorSequence(attribute, sharedColorSequence);
  }
  recordText(sharedColorSequence);
}

void TerminalOutput::putString(std::string_view textPart) {
  if ((outputFlags & ToTerminal) != 0 && DrivesTerminal(mode()))
    HostPrintf("%.*s", static_cast<int>(textPart.size()), textPart.data());
  recordText(textPart);
}

void TerminalOutput::putChar(char character) {
  if ((outputFlags & ToTerminal) != 0 && DrivesTerminal(mode())) HostPrintf("%c", character);
  recordCharacter(character);
}

void TerminalOutput::gotoXY(int16_t column, int16_t row) {
  char position[40];
  if ((outputFlags & ToTerminal) != 0) {
    if (mode() == HostMode) HostGotoXY(column, row);
    if (mode() == AnsiMode) HostPrintf("%s", BuildPositionSequence(column, row, position));
  }
  BuildPositionSequence(column, row, position);
  recordText(position);
}

uint16_t TerminalOutput::setRecordingFile(const char* name) {
  // Only a file this stream made is removed: whatever else had the name stays.
  if (recording != nullptr) {
    std::fclose(recording);
    std::remove(recordingName);
  }
  std::snprintf(recordingName, sizeof recordingName, "%s", name);
  recording = OpenRecording(recordingName, false);
  return recording == nullptr ? 1 : 0;
}
