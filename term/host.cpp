// SPDX-License-Identifier: MIT
#include "term/host.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// Forwards the door's free function calls to one installed Host object, held in a single pointer
// for the whole process. HostInstall has to run before the services are used, since they
// dereference that pointer without a check; HostInstalled is the way to ask first. Most services
// are plain pass-throughs, while HostPrintf formats its text here and hands the host finished
// bytes.
Host* activeHost = nullptr;
}

// Neither host is deleted here: ownership stays with the caller, who can pass the returned pointer
// back in to restore the earlier host. Null uninstalls.
Host* HostInstall(Host* host) {
  Host* previous = activeHost;
  activeHost = host;
  return previous;
}

Host& ActiveHost() { return *activeHost; }

bool HostInstalled() { return activeHost != nullptr; }

HostDataBlock& HostData() { return activeHost->data(); }

int HostPrintf(const char* format, ...) {
  char small[256];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(small, sizeof small, format, arguments);
  va_end(arguments);
  // A formatting error prints nothing and hands the negative result to the caller.
  if (length < 0) return length;
  // The length excludes the terminator, so 255 characters still fit in the 256 bytes, while 256
  // take the heap path.
  if (length < static_cast<int>(sizeof small)) {
    activeHost->print(small, length);
    return length;
  }
  std::vector<char> large(static_cast<size_t>(length) + 1);
  // The first pass used up the argument list, so it must be started again before formatting a
  // second time.
  va_start(arguments, format);
  std::vsnprintf(large.data(), large.size(), format, arguments);
  va_end(arguments);
  activeHost->print(large.data(), length);
  return length;
}

void HostPutChar(int character) { activeHost->putChar(character); }
void HostGotoXY(int16_t column, int16_t row) { activeHost->gotoXY(column, row); }
void HostSetColor(uint8_t attribute) { activeHost->setColor(attribute); }
void HostClrEol() { activeHost->clearToEndOfLine(); }
uint16_t HostGetKey() { return activeHost->getKey(); }
void HostWaitEnter() { activeHost->waitEnter(); }
char HostWaitKeys(const char* keys) { return activeHost->waitKeys(keys); }
void HostInput(char* buffer, int16_t maximum, int16_t mode) { activeHost->input(buffer, maximum, mode); }
void HostDelay(uint32_t milliseconds) { activeHost->delay(milliseconds); }
int16_t HostLocalGetKey() { return activeHost->localGetKey(); }
int16_t HostRemoteGetChar() { return activeHost->remoteGetChar(); }
void HostRemotePutBack(uint8_t byte) { activeHost->remotePutBack(byte); }
int16_t HostCarrierDetect() { return activeHost->carrierDetect() ? 1 : 0; }
void HostReadIniValue(const char* file, const char* key, char* buffer, int16_t maximum) {
  activeHost->readIniValue(file, key, buffer, maximum);
}
void HostTellSysop(const std::string& note) { activeHost->tellSysop(note); }
void HostExit() {
  activeHost->exitDoor();
  std::abort();  // a host whose exitDoor returned broke its contract
}
bool HostKeyboardStatus() { return activeHost->localKeyWaiting(); }
void HostBiosCursorPosition(uint8_t& row, uint8_t& column) { activeHost->cursorPosition(row, column); }
HostProbeAnswers HostProbe() { return activeHost->probeAnswers(); }
