// SPDX-License-Identifier: MIT
#include "host/line/local_charset.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// "en_US.UTF-8@euro" → "utf8": the codeset, lower case, without '-' and '_'.
std::string Codeset(const std::string& locale) {
  size_t dot = locale.find('.');
  if (dot == std::string::npos) return "";
  std::string codeset;
  for (char character : locale.substr(dot + 1, locale.find('@', dot) - dot - 1)) {
    if (character != '-' && character != '_') {
      codeset.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(character))));
    }
  }
  return codeset;
}

}  // namespace

TerminalCharset LocalCharsetFromLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  std::string locale;
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      locale = value;
      break;
    }
  }
  // No locale at all says nothing about the terminal; a bare "de_DE" names a legacy set.
  if (locale.empty() || locale == "C" || locale == "POSIX") return TerminalCharset::Utf8;
  std::string codeset = Codeset(locale);
  if (codeset == "utf8") return TerminalCharset::Utf8;
  return codeset == "cp437" || codeset == "ibm437" ? TerminalCharset::Cp437 : TerminalCharset::Legacy8Bit;
}

TerminalCharset LocalCharset() {
  return LocalCharsetFromLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}
