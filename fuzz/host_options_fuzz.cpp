// SPDX-License-Identifier: MIT
// The host's command line from any arguments (NUL-separated): a refusal is one line; an
// accepted line gives a name without control characters, a screen length within 23..25,
// a highest line within the limit, directories ending with '/', and the door's arguments
// exactly as given after the host's own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "host/process/host_options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"veldrin"};
  std::string word;
  for (size_t index = 0; index < size; ++index) {
    if (data[index] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[index]);
    }
  }
  words.push_back(word);
  std::vector<const char*> arguments;
  for (const std::string& each : words) arguments.push_back(each.c_str());

  const HostOptionsResult result = ParseHostOptions(static_cast<int>(arguments.size()), arguments.data());
  if (!result.error.empty()) {
    if (result.error.find('\n') != std::string::npos) FuzzFailure("error of more than one line");
    return 0;
  }
  const HostOptions& options = result.options;
  if (options.user) {
    for (char character : *options.user)
      if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F)
        FuzzFailure("name holds a control character");
  }
  if (options.screenLines && (*options.screenLines < 23 || *options.screenLines > 25))
    FuzzFailure("screen lines");
  if (options.lines && (*options.lines < 1 || *options.lines > HighestLineLimit)) FuzzFailure("highest line");
  for (const std::string* directory : {&options.systemDirectory, &options.extensionDirectory})
    if (!directory->empty() && directory->back() != '/') FuzzFailure("directory without a trailing '/'");
  if (options.doorArguments.size() >= words.size()) FuzzFailure("more door arguments than arguments");
  for (const std::string& argument : options.doorArguments)
    if (argument.rfind("--", 0) == 0 && argument.size() > 2 &&
        std::find(words.begin(), words.end(), "--") == words.end())
      FuzzFailure("a long option went to the door: " + argument);
  return 0;
}
