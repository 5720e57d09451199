// Every editor test process works in a directory of its own: windows create their stream
// files "_INPUT_.nnn" and "_OUTPUT_.nnn" in the current directory, numbered from 001 in each
// process, and ctest runs the tests as parallel processes that would delete each other's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class OwnWorkingDirectory : public testing::Environment {
 public:
  void SetUp() override {
    previous = std::filesystem::current_path();
    own = std::filesystem::temp_directory_path() / ("veldrin-editor-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(own);
    std::filesystem::current_path(own);
  }

  void TearDown() override {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(own, ignored);
  }

 private:
  std::filesystem::path previous;
  std::filesystem::path own;
};

testing::Environment* const Registered = testing::AddGlobalTestEnvironment(new OwnWorkingDirectory);

}  // namespace
