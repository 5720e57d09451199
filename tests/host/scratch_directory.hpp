// The fixture of the host tests that work on files: a scratch directory of their own, removed
// with the fixture, and whole-file writes and reads of raw bytes inside it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veldrin-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = std::string(pattern) + "/";
  }
  void TearDown() override { std::filesystem::remove_all(directory); }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(directory + name, std::ios::binary) << content;
  }
  std::string Content(const std::string& name) const {
    std::ifstream stream(directory + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }

  std::string directory;  // ends with '/'
};
