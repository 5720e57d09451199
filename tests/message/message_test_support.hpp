// Small helpers of the message tests: a scratch system directory with its VELDRIN folder,
// whole-file reads, and code run in a child process.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A system directory of its own under the temporary directory, removed with the object.
class ScratchSystem {
 public:
  ScratchSystem();
  ~ScratchSystem();
  ScratchSystem(const ScratchSystem&) = delete;
  ScratchSystem& operator=(const ScratchSystem&) = delete;

  const std::string& directory() const { return root; }  // ends with '/'
  std::string messageDirectory() const { return root + "VELDRIN"; }
  std::vector<std::string> messageDirectoryNames() const;  // sorted

 private:
  std::string root;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);

// Runs `body` in a forked child and returns its exit status (-1 if it did not exit).
int RunInChild(const std::function<int()>& body);
