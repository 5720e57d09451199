// SPDX-License-Identifier: MIT
// A test program that links this works, in every process, in a directory of its own: windows
// create their stream files "_INPUT_.nnn" and "_OUTPUT_.nnn" in the current directory,
// numbered from 001 in each process, without replacing a file of that name, and ctest runs the
// tests as parallel processes that would take or delete each other's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/support/scratch_directory.hpp"

namespace {

class OwnWorkingDirectory : public testing::Environment {
 public:
  void SetUp() override {
    previous = std::filesystem::current_path();
    own = std::make_unique<ScratchDirectory>("veldrin-test-process");
    std::filesystem::current_path(own->directory());
  }

  void TearDown() override {
    std::filesystem::current_path(previous);
    own.reset();
  }

 private:
  std::filesystem::path previous;
  std::unique_ptr<ScratchDirectory> own;
};

testing::Environment* const Registered = testing::AddGlobalTestEnvironment(new OwnWorkingDirectory);

}  // namespace
