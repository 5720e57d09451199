// SPDX-License-Identifier: MIT
// Runs the door's entry on the test host against a fixture BBS, with the message screens
// replaced by the recording stand-ins.
#pragma once

#include <string>
#include <vector>

#include "app/program_flow.hpp"
#include "host/testing/test_host.hpp"
#include "tests/app/fixture_bbs.hpp"
#include "tests/app/message_screens_double.hpp"

// The door's command line: the first entry (never examined) and the arguments after it.
inline TestHost::Outcome RunEntry(TestHost& host, const std::vector<std::string>& arguments,
                                  const std::string& firstEntry = "VELDRIN") {
  MessageScreens() = MessageScreensRecord{};
  std::vector<std::string> texts = {firstEntry};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return host.run([&] { VeldrinEntry(static_cast<int>(texts.size()), pointers.data()); });
}
