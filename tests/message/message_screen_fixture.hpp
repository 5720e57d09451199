// SPDX-License-Identifier: MIT
// The fixture of the compose and show screen tests: a test host whose data block points at
// a scratch system directory, and the shared state of one run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "message/message_run.hpp"
#include "message/message_store.hpp"
#include "tests/message/message_test_support.hpp"

class MessageScreenTest : public ::testing::Test {
 protected:
  // The windows' temporary files ("_INPUT_.001", ...) go into the scratch directory, so that
  // test programs run side by side never share them.
  MessageScreenTest() : previousDirectory(std::filesystem::current_path()) {
    std::filesystem::current_path(system.directory());
    HostDataBlock& data = host.data();
    data.lineNumber = 1;
    data.systemDirectory = system.directory();
    data.remoteIndicator = 0;
    data.user.name = "Anna Berg";
    data.user.wholeName = "Anna Berg";
    data.user.level = 10;
    data.user.screenLines = 24;
    data.config.highestLine = 4;
    data.config.extensionDirectory = system.directory();
    run.language = 1;
    run.scrollMode = 0;
    run.buildStamp = "        Compiled on Dec 22 2026,  12:00:00         ";
  }

  ~MessageScreenTest() override { std::filesystem::current_path(previousDirectory); }

  std::string pathOf(int line) { return *MessageFilePath(system.directory(), line); }

  // Text rows first..last (1-based) of the screen, each byte as its Unicode glyph, trailing
  // blanks dropped, joined with newlines.
  std::string rows(int first, int last) const {
    std::vector<std::string> all = host.textRowsUtf8();
    std::string picture;
    for (int row = first; row <= last; ++row) {
      std::string text = all[static_cast<size_t>(row - 1)];
      while (!text.empty() && text.back() == ' ') text.pop_back();
      picture += text + "\n";
    }
    return picture;
  }

  // Attribute rows first..last through the screens' legend.
  std::string attributes(int first, int last) const {
    static const std::map<uint8_t, char> legend = {
        {0x07, '.'}, {0x0F, 'w'}, {0x10, 'k'}, {0x13, 'c'}, {0x16, 'n'}, {0x17, 'g'}, {0x19, 'b'},
        {0x1A, 'G'}, {0x1B, 'C'}, {0x1C, 'R'}, {0x1D, 'M'}, {0x1E, 'Y'}, {0x1F, 'W'}, {0x30, '-'},
        {0x31, 'q'}, {0x3F, '+'}, {0x70, '#'}, {0x01, '1'}, {0x00, '0'}};
    std::vector<std::string> all = host.attributeRows(legend);
    std::string picture;
    for (int row = first; row <= last; ++row) picture += all[static_cast<size_t>(row - 1)] + "\n";
    return picture;
  }

  bool statusRowShows(int16_t statusRow, const std::string& text) const {
    return host.textRowsUtf8()[static_cast<size_t>(statusRow - 1)].find(text) != std::string::npos;
  }

  ScratchSystem system;
  std::filesystem::path previousDirectory;
  TestHost host;
  MessageRun run;
};
