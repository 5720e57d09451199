// SPDX-License-Identifier: MIT
// A logging layer over a host: every service call the door makes is written to the call log in
// one line, then done by the host underneath. The test host installs one over itself, so that
// tests can check the exact sequence of calls an operation makes.
#pragma once

#include <string>
#include <vector>

#include "term/host.hpp"

class LoggedHost : public Host {
 public:
  explicit LoggedHost(Host& underneath) : host(underneath) {}

  // One entry per service call, for example
  //   HostPrintf("Hello")  HostPutChar(0xDB)  HostGotoXY(10,5)  HostSetColor(0x1F)
  //   HostClrEol()  HostDelay(30)  HostGetKey()=0x000D  HostWaitEnter()  HostWaitKeys("IHAS\r")='S'
  //   HostInput(3,3)="12"  HostLocalGetKey()=0x61  HostRemoteGetChar()=0x41
  //   HostRemotePutBack(0x41)  HostExit()
  //   HostKeyboardStatus()=1  HostCarrierDetect()=0  HostBiosCursorPosition()=5,0
  //   HostReadIniValue("dir/VELDRIN.INI","Language")="2"  HostProbe()
  // Numbers in hex are upper case. In quoted text \r \n \f \t \" \\ stand for themselves and
  // every other byte below 0x20 or from 0x7F is \xHH. Polls that find nothing (an empty
  // HostRemoteGetChar, keyboard status false, carrier present) are not logged: they would
  // drown everything else. A call that waits is logged once it returns, with its result.
  const std::vector<std::string>& calls() const { return log; }
  void clearCalls() { log.clear(); }

  HostDataBlock& data() override { return host.data(); }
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
  HostProbeAnswers probeAnswers() override;
  void readIniValue(const char* file, const char* key, char* buffer, int16_t maximum) override;
  void tellSysop(const std::string& note) override;
  [[noreturn]] void exitDoor() override;

 private:
  Host& host;
  std::vector<std::string> log;
};
