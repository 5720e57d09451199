// SPDX-License-Identifier: MIT
// Small helpers of the message tests: a scratch system directory with its VELDRIN folder, and
// code run in a child process. Whole files are read and written with the test support's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch_directory.hpp"

// A system directory of its own under the temporary directory, removed with the object.
class ScratchSystem {
 public:
  ScratchSystem();
  ~ScratchSystem();
  ScratchSystem(const ScratchSystem&) = delete;
  ScratchSystem& operator=(const ScratchSystem&) = delete;

  const std::string& directory() const { return scratch.directory(); }  // ends with '/'
  std::string messageDirectory() const { return directory() + "VELDRIN"; }
  std::vector<std::string> messageDirectoryNames() const;  // sorted

 private:
  ScratchDirectory scratch{"veldrin-message"};
};

// Runs `body` in a forked child and returns its exit status (-1 if it did not exit).
int RunInChild(const std::function<int()>& body);
