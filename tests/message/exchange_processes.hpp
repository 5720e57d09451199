// SPDX-License-Identifier: MIT
// Running the exchange driver as real processes and reading the logs they leave: one line
// per event, "<kind> <id> <extra>".
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/message/message_test_support.hpp"

// Starts the driver with `arguments` (the first is its name).
inline pid_t SpawnExchangeDriver(const std::vector<std::string>& arguments) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    execv(MESSAGE_EXCHANGE_DRIVER, pointers.data());
    _exit(127);
  }
  return child;
}

// The child's exit status, or -1 when it did not exit normally.
inline int WaitForExit(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ExchangeEvent {
  std::string kind;
  long long id;
  long long extra;
};

inline std::vector<ExchangeEvent> ReadExchangeLog(const std::string& path) {
  std::vector<ExchangeEvent> events;
  std::istringstream lines(ReadBytes(path));
  ExchangeEvent event;
  while (lines >> event.kind >> event.id >> event.extra) events.push_back(event);
  return events;
}
