// SPDX-License-Identifier: MIT
// A small BBS on disk for the application tests: a system directory with ONLINE.PRO and
// VELDRIN/, which is also the extension directory with VELDRIN.INI. Removed afterwards.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/support/scratch_directory.hpp"

// One record of ONLINE.PRO: the name field, and the city from offset 36.
struct OnlineEntry {
  std::string name;
  std::string city;
};

class FixtureBbs {
 public:
  FixtureBbs() { std::filesystem::create_directories(directory() + "VELDRIN"); }

  std::string directory() const { return scratch.directory(); }

  // Points the host's data block at this BBS: both directories, the highest line, the caller.
  void install(TestHost& host, int16_t highestLine, int16_t lineNumber = 1, uint16_t level = 10) const {
    host.data().systemDirectory = directory();
    host.data().config.extensionDirectory = directory();
    host.data().config.highestLine = highestLine;
    host.data().lineNumber = lineNumber;
    host.data().user.level = level;
  }

  void writeOnline(const std::vector<OnlineEntry>& entries) const {
    std::string bytes;
    for (const OnlineEntry& entry : entries) bytes += Record(entry);
    writeRaw("ONLINE.PRO", bytes);
  }

  // The fields exactly as given, without terminators added, for fields that fill the record.
  static std::string Record(const OnlineEntry& entry) {
    std::string record(64, '\0');
    record.replace(0, std::min<size_t>(entry.name.size(), 36), entry.name.substr(0, 36));
    record.replace(36, std::min<size_t>(entry.city.size(), 28), entry.city.substr(0, 28));
    return record;
  }

  void writeRaw(const std::string& name, const std::string& bytes) const {
    WriteBytes(directory() + name, bytes);
  }

  void writeSettings(const std::string& text) const { writeRaw("VELDRIN.INI", text); }

 private:
  ScratchDirectory scratch{"veldrin-app"};
};
