// SPDX-License-Identifier: MIT
// The host services: everything the door needs of its host (terminal, keys, settings
// reader, clock, PC probes and the data block). The door calls only the Host* free
// functions; they forward to the active Host, which host/ installs at start-up (the real
// host on a terminal or connection, the test host in tests).
#pragma once

#include <cstdint>
#include <string>

// Key codes shared by the local keyboard and the remote line: a plain character is its
// code, an extended key its scan code × 256; 0 means no key.
namespace Key {
constexpr uint16_t None = 0;
constexpr uint16_t Backspace = 0x08;
constexpr uint16_t Enter = 0x0D;
constexpr uint16_t CtrlT = 0x14;  // delete word
constexpr uint16_t CtrlY = 0x19;  // delete line
constexpr uint16_t Escape = 0x1B;
constexpr uint16_t CtrlUnderscore = 0x1F;
constexpr uint16_t F1 = 0x3B00;
constexpr uint16_t F10 = 0x4400;
constexpr uint16_t Home = 0x4700;
constexpr uint16_t Up = 0x4800;
constexpr uint16_t PageUp = 0x4900;
constexpr uint16_t Left = 0x4B00;
constexpr uint16_t Right = 0x4D00;
constexpr uint16_t End = 0x4F00;
constexpr uint16_t Down = 0x5000;
constexpr uint16_t PageDown = 0x5100;
constexpr uint16_t Insert = 0x5200;
constexpr uint16_t Delete = 0x5300;
}  // namespace Key

// The caller's user record.
struct HostUserRecord {
  std::string name;  // as a message's first line takes it: no control bytes, at most 35
  // The name whole, as the BBS gave it (in CP437): what tells one caller from another. Empty
  // when it holds a control byte: such a name tells nobody.
  std::string wholeName;
  uint16_t level = 0;
  int16_t screenLines = 24;  // kept within 23..25 by the host
};

// The host's configuration record.
struct HostConfigRecord {
  int16_t highestLine = 1;
  std::string extensionDirectory;  // ends with '/'
};

// The data block the host sets before it calls the door's entry.
struct HostDataBlock {
  int16_t lineNumber = 1;
  std::string systemDirectory;  // ends with '/'
  int32_t remoteIndicator = 0;  // non-zero on a remote login
  HostUserRecord user;
  HostConfigRecord config;
};

// What the old PC services the door probes for its operating environment answer; the
// defaults are those of plain DOS.
struct HostProbeAnswers {
  uint8_t dosVersionMajor = 6;       // the DOS version's major number: 20 under OS/2
  uint16_t windowsAnswer = 0x160A;   // the Windows presence check: 0 under Windows
  uint16_t taskSwitcherVersion = 0;  // the task switcher's version: non-zero under DESQview
  uint8_t desqviewAnswer = 0xFF;     // the DESQview presence check: 0xFF when refused
};

// One implementation per kind of host; the Host* functions forward to the active one.
class Host {
 public:
  virtual ~Host() = default;

  virtual HostDataBlock& data() = 0;

  // Output: text goes into the host's screen model and on to every connected terminal.
  virtual void print(const char* bytes, int length) = 0;  // the formatted text of HostPrintf
  virtual void putChar(int character) = 0;
  virtual void gotoXY(int16_t column, int16_t row) = 0;
  virtual void setColor(uint8_t attribute) = 0;
  virtual void clearToEndOfLine() = 0;

  // Waits of the host's own, which decode local and remote keys alike.
  virtual uint16_t getKey() = 0;
  virtual void waitEnter() = 0;
  virtual char waitKeys(const char* keys) = 0;
  virtual void input(char* buffer, int16_t maximum, int16_t mode) = 0;
  virtual void delay(uint32_t milliseconds) = 0;

  // Polled sources that never wait.
  virtual bool localKeyWaiting() = 0;   // true while a local key waits to be read
  virtual int16_t localGetKey() = 0;    // an extended key gives 0, then its scan code
  virtual int16_t remoteGetChar() = 0;  // a raw byte of the remote line, or -1
  // Gives back a byte that remoteGetChar gave: the next read of the line, the door's or one
  // of the host's own waits, gets it first.
  virtual void remotePutBack(uint8_t byte) = 0;
  virtual bool carrierDetect() = 0;

  // The cursor position of the local screen, 0-based, as the PC's screen service reports it.
  virtual void cursorPosition(uint8_t& row, uint8_t& column) = 0;
  virtual HostProbeAnswers probeAnswers() = 0;

  virtual void readIniValue(const char* file, const char* key, char* buffer, int16_t maximum) = 0;

  // A note for the sysop, never shown to the caller: a file the door could not read or
  // write, and why. One line.
  virtual void tellSysop(const std::string& note) = 0;

  // Ends the door at once from any depth; never returns.
  [[noreturn]] virtual void exitDoor() = 0;
};

// Installs the host that the Host* functions use; returns the one it replaces.
Host* HostInstall(Host* host);
Host& ActiveHost();
// False in a process that runs the door's parts without a host (a tool, a test).
bool HostInstalled();

// ---- the services, as the door calls them ------------------------------------------------

HostDataBlock& HostData();

int HostPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void HostPutChar(int character);
void HostGotoXY(int16_t column, int16_t row);
void HostSetColor(uint8_t attribute);
void HostClrEol();
uint16_t HostGetKey();
void HostWaitEnter();
char HostWaitKeys(const char* keys);
// Edits a line at the cursor: at most `maximum` characters, buffer always terminated
// (it must hold maximum + 1 bytes). Mode 3: digits only; mode 128: any printable character.
void HostInput(char* buffer, int16_t maximum, int16_t mode);
void HostDelay(uint32_t milliseconds);
int16_t HostLocalGetKey();
int16_t HostRemoteGetChar();
void HostRemotePutBack(uint8_t byte);
int16_t HostCarrierDetect();
// "Key = Value" lines; at most `maximum` characters are copied and the buffer (maximum + 1
// bytes) is always terminated; a missing file or key gives "".
void HostReadIniValue(const char* file, const char* key, char* buffer, int16_t maximum);
[[noreturn]] void HostExit();
void HostTellSysop(const std::string& note);

// PC services the door probes.
bool HostKeyboardStatus();
void HostBiosCursorPosition(uint8_t& row, uint8_t& column);
HostProbeAnswers HostProbe();
