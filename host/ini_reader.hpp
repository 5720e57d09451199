// The settings reader behind HostReadIniValue: "Key = Value" lines of an INI-style file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value of `key` in INI text: blanks around key and value trimmed, keys matched without
// regard to case, the first match wins, ';' and '#' lines are comments, "[Section]" lines
// are ignored, lines end in CR LF or LF. A missing key gives "".
std::string FindIniValue(std::string_view text, std::string_view key);

// The 1-based number of the first line that is neither blank, a comment, a section nor
// "key = value" with a key; 0 when every line is one of those.
int FirstLineThatIsNoSetting(std::string_view text);

// Reads `file` and copies at most `maximum` characters of the key's value into `buffer`
// (maximum + 1 bytes), always terminated; a missing file or key gives "".
void ReadIniValue(const char* file, const char* key, char* buffer, int16_t maximum);
