// SPDX-License-Identifier: MIT
#include "host/testing/logged_host.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Text as the call log shows it: printable ASCII as it is, the rest escaped.
std::string Quoted(const char* bytes, size_t length, char quote) {
  std::string text(1, quote);
  for (size_t index = 0; index < length; ++index) {
    // Without the cast a signed char above 0x7F would be negative and be logged with extra FF
    // digits.
    const auto byte = static_cast<uint8_t>(bytes[index]);
    switch (byte) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      default:
        // Only the quote that encloses the text needs a backslash.
        if (byte == static_cast<uint8_t>(quote)) {
          text += '\\';
          text += quote;
        } else if (byte < 0x20 || byte >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          text += escaped;
        } else {
          text += static_cast<char>(byte);
        }
    }
  }
  return text + quote;
}

std::string Quoted(const std::string& text) { return Quoted(text.data(), text.size(), '"'); }

}  // namespace

// Like the other methods here, writes a log line and forwards to the wrapped host. Calls without a
// result are mostly logged first, so the line is there even if the host throws; a negative length
// is logged as empty text and forwarded as it is.
void LoggedHost::print(const char* bytes, int length) {
  log.push_back("HostPrintf(" + Quoted(bytes, static_cast<size_t>(std::max(length, 0)), '"') + ")");
  host.print(bytes, length);
}

void LoggedHost::putChar(int character) {
  // Only the low byte is logged, so -1 shows as 0xFF, while the host gets the full value.
  log.push_back("HostPutChar(" + Hex(static_cast<unsigned>(character) & 0xFF, 2) + ")");
  host.putChar(character);
}

void LoggedHost::gotoXY(int16_t column, int16_t row) {
  log.push_back("HostGotoXY(" + std::to_string(column) + "," + std::to_string(row) + ")");
  host.gotoXY(column, row);
}

void LoggedHost::setColor(uint8_t attribute) {
  log.push_back("HostSetColor(" + Hex(attribute, 2) + ")");
  host.setColor(attribute);
}

void LoggedHost::clearToEndOfLine() {
  log.push_back("HostClrEol()");
  host.clearToEndOfLine();
}

uint16_t LoggedHost::getKey() {
  // The key is part of the line, so the host is asked first; if it throws, nothing is logged.
  const uint16_t key = host.getKey();
  log.push_back("HostGetKey()=" + Hex(key, 4));
  return key;
}

void LoggedHost::waitEnter() {
  host.waitEnter();
  log.push_back("HostWaitEnter()");
}

char LoggedHost::waitKeys(const char* keys) {
  // A null list is logged as "", since a std::string must not be built from null; the host still
  // receives the null.
  const std::string listed = keys != nullptr ? keys : "";
  const char key = host.waitKeys(keys);
  log.push_back("HostWaitKeys(" + Quoted(listed) + ")=" + Quoted(&key, 1, '\''));
  return key;
}

void LoggedHost::input(char* buffer, int16_t maximum, int16_t mode) {
  host.input(buffer, maximum, mode);
  // Logged after the call, when the buffer holds the answer. It is read up to its terminating
  // zero, and a null buffer or negative maximum is logged as "" without reading it.
  log.push_back("HostInput(" + std::to_string(maximum) + "," + std::to_string(mode) +
                ")=" + Quoted(buffer != nullptr && maximum >= 0 ? buffer : ""));
}

void LoggedHost::delay(uint32_t milliseconds) {
  log.push_back("HostDelay(" + std::to_string(milliseconds) + ")");
  host.delay(milliseconds);
}

bool LoggedHost::localKeyWaiting() {
  const bool waiting = host.localKeyWaiting();
  // An empty answer leaves no line, so a polling loop does not fill the log.
  if (waiting) log.push_back("HostKeyboardStatus()=1");
  return waiting;
}

int16_t LoggedHost::localGetKey() {
  const int16_t key = host.localGetKey();
  // The mask drops the sign extension: a negative key would otherwise be logged with eight digits.
  log.push_back("HostLocalGetKey()=" + Hex(static_cast<unsigned>(key) & 0xFF, 2));
  return key;
}

int16_t LoggedHost::remoteGetChar() {
  const int16_t byte = host.remoteGetChar();
  // A negative result means no byte and is not logged; 0 is a real byte and is.
  if (byte >= 0) log.push_back("HostRemoteGetChar()=" + Hex(static_cast<unsigned>(byte), 2));
  return byte;
}

void LoggedHost::remotePutBack(uint8_t byte) {
  log.push_back("HostRemotePutBack(" + Hex(byte, 2) + ")");
  host.remotePutBack(byte);
}

bool LoggedHost::carrierDetect() {
  const bool present = host.carrierDetect();
  // Only a lost carrier is logged, once for each call that finds it gone.
  if (!present) log.push_back("HostCarrierDetect()=0");
  return present;
}

void LoggedHost::cursorPosition(uint8_t& row, uint8_t& column) {
  host.cursorPosition(row, column);
  // Both arguments are filled in by the host, so they are read only after the call; row is logged
  // before column.
  log.push_back("HostBiosCursorPosition()=" + std::to_string(row) + "," + std::to_string(column));
}

HostProbeAnswers LoggedHost::probeAnswers() {
  log.push_back("HostProbe()");
  return host.probeAnswers();
}

void LoggedHost::readIniValue(const char* file, const char* key, char* buffer, int16_t maximum) {
  host.readIniValue(file, key, buffer, maximum);
  log.push_back("HostReadIniValue(" + Quoted(file != nullptr ? file : "") + "," +
                Quoted(key != nullptr ? key : "") +
                ")=" + Quoted(buffer != nullptr && maximum >= 0 ? buffer : ""));
}

void LoggedHost::tellSysop(const std::string& note) {
  // The note is quoted and escaped, so one with line ends still takes a single log line.
  log.push_back("HostTellSysop(" + Quoted(note) + ")");
  host.tellSysop(note);
}

void LoggedHost::exitDoor() {
  // Must precede the call, which is not meant to return; an exception thrown by the host passes
  // through without reaching the abort.
  log.push_back("HostExit()");
  host.exitDoor();
  std::abort();  // a host whose exitDoor returned broke its contract
}
