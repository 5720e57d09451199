// SPDX-License-Identifier: MIT
// The drop-file readers on any text: a refused file says why in one line; an accepted one
// gives a name without control characters and a page length within 23..25, and merging it
// under the options keeps what the command line gave.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "host/bbs/drop_file.hpp"
#include "host/process/host_options.hpp"

namespace {

bool HasControlCharacter(const std::string& text) {
  for (char character : text)
    if (static_cast<unsigned char>(character) < 0x20 || character == 0x7F) return true;
  return false;
}

std::string dropFilePath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dropFilePath = EnterScratchDirectory() + "DOOR32.SYS";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  const DropFileResult parsed = ParseDropFile(content);
  if (!parsed.error.empty()) {
    if (parsed.error.find('\n') != std::string::npos) FuzzFailure("error of more than one line");
    return 0;
  }
  const DropFile& dropFile = parsed.dropFile;
  if (HasControlCharacter(dropFile.name) || HasControlCharacter(dropFile.alias))
    FuzzFailure("name holds a control character");
  if (dropFile.screenLines && (*dropFile.screenLines < 23 || *dropFile.screenLines > 25))
    FuzzFailure("page length outside 23..25");

  HostOptions fromCommandLine;
  fromCommandLine.user = "Sysop";
  fromCommandLine.node = 7;
  HostOptions merged = fromCommandLine;
  MergeDropFile(dropFile, data[0] & 1, merged);
  if (merged.user != fromCommandLine.user || merged.node != fromCommandLine.node)
    FuzzFailure("the drop file overrode the command line");
  HostOptions open;
  MergeDropFile(dropFile, data[0] & 1, open);
  if (open.user && HasControlCharacter(*open.user)) FuzzFailure("merged name holds a control character");
  if (open.screenLines && (*open.screenLines < 23 || *open.screenLines > 25))
    FuzzFailure("merged page length");

  // The same text read from disk under a name the reader must find.
  WriteFileBytes(dropFilePath, data, size);
  const DropFileResult read = ReadDropFile(dropFilePath);
  if (read.error != parsed.error || read.dropFile.name != dropFile.name ||
      read.dropFile.node != dropFile.node)
    FuzzFailure("the file on disk reads otherwise than its text");
  return 0;
}
