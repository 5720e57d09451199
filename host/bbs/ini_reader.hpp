// SPDX-License-Identifier: MIT
// The settings reader behind HostReadIniValue: "Key = Value" lines of an INI-style file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// A settings file is read up to here; a sysop's file is a few hundred bytes.
constexpr size_t IniFileLimit = size_t{64} * 1024;

// The value of `key` in INI text: blanks around key and value trimmed, keys matched without
// regard to case, the first match wins, ';' and '#' lines are comments, "[Section]" lines
// are ignored, lines end in CR LF or LF. A missing key gives "".
std::string FindIniValue(std::string_view text, std::string_view key);

// The 1-based number of the first line that is neither blank, a comment, a section nor
// "key = value" with a key; 0 when every line is one of those.
int FirstLineThatIsNoSetting(std::string_view text);

// Reads `file` and copies at most `maximum` characters of the key's value into `buffer`
// (maximum + 1 bytes), always terminated; a missing file or key gives "". Only a regular file
// is read (never through a symlink), and only its first IniFileLimit bytes.
void ReadIniValue(const char* file, const char* key, char* buffer, int16_t maximum);

// The settings files of one run: each is read once, at its first use, and every later key
// comes from that text.
class IniFiles {
 public:
  // As ReadIniValue.
  void readValue(const char* file, const char* key, char* buffer, int16_t maximum);
  // The file's text as ReadIniValue reads it ("" when there is no regular file).
  const std::string& text(const std::string& file);

 private:
  std::map<std::string, std::string> texts;  // by path; "" for a file that could not be read
};
