// SPDX-License-Identifier: MIT
// The fixture of the host tests that work on files: a scratch directory of their own, removed
// with the fixture, and whole-file writes and reads of raw bytes inside it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_directory.hpp"

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& content) const {
    WriteBytes(directory + name, content);
  }
  std::string Content(const std::string& name) const { return ReadBytes(directory + name); }

  ScratchDirectory scratch{"veldrin-host"};
  const std::string directory = scratch.directory();  // ends with '/'
};
