// SPDX-License-Identifier: MIT
#include "host/process/host_options.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "host/bbs/ini_reader.hpp"
#include "host/process/long_options.hpp"

namespace {

// ---- values ---------------------------------------------------------------------------

// A whole decimal number within [low, high], or nothing.
std::optional<long> ParseNumber(const std::string& text, long low, long high) {
  // An empty text has to go first: strtol would return 0 for it with nothing left over, which
  // would pass wherever low is 0.
  if (text.empty() || text.size() > 12) return std::nullopt;
  char* end = nullptr;
  // strtol sets errno when the number overflows but does not clear it, so an older error would
  // refuse a good number.
  errno = 0;
  long value = std::strtol(text.c_str(), &end, 10);
  // "12a" leaves end at the 'a' and is refused. strtol itself accepts a leading blank or plus,
  // hence the two tests on text[0]; a minus gets through and is left to the range check.
  if (errno != 0 || *end != '\0' || text[0] == ' ' || text[0] == '+') return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Gives for example "--level: '70000' is not a number from 0 to 65535". The bounds must be the
// ones given to ParseNumber.
std::string RangeError(const char* option, const std::string& value, long low, long high) {
  return "--" + std::string(option) + ": '" + WithoutControlCharacters(value) + "' is not a number from " +
         std::to_string(low) + " to " + std::to_string(high);
}

// ---- the table of options ---------------------------------------------------------------

std::string SetSystemDirectory(HostOptions& options, const std::string& value) {
  // An empty systemDirectory stands for "not given": ApplyIniOptions tests it that way, so an
  // empty value cannot be stored as a choice.
  if (value.empty()) return "--system-dir: the directory is empty";
  options.systemDirectory = WithTrailingSlash(value);
  return "";
}

std::string SetExtensionDirectory(HostOptions& options, const std::string& value) {
  if (value.empty()) return "--ext-dir: the directory is empty";
  options.extensionDirectory = WithTrailingSlash(value);
  return "";
}

std::string SetLines(HostOptions& options, const std::string& value) {
  auto number = ParseNumber(value, 1, HighestLineLimit);
  if (!number) return RangeError("lines", value, 1, HighestLineLimit);
  // The cast loses nothing, as the upper bound is itself an int16_t.
  options.lines = static_cast<int16_t>(*number);
  return "";
}

std::string SetNode(HostOptions& options, const std::string& value) {
  auto number = ParseNumber(value, 1, HighestLineLimit);
  if (!number) return RangeError("node", value, 1, HighestLineLimit);
  // Once set, the node is taken neither from the INI text nor, in CompleteHostOptions, from the
  // environment.
  options.node = static_cast<int16_t>(*number);
  return "";
}

std::string SetUser(HostOptions& options, const std::string& value) {
  // A name of 40 plain characters is cut to 35 in user and stays whole in wholeUser; one with a
  // tab loses the tab in user and leaves wholeUser empty. An empty value is accepted and still
  // counts as given, so MakeDataBlock does not put its default name there.
  options.user = CallerName(value);
  options.wholeUser = WholeName(value);
  return "";
}

std::string SetLevel(HostOptions& options, const std::string& value) {
  auto number = ParseNumber(value, 0, 65535);
  if (!number) return RangeError("level", value, 0, 65535);
  options.level = static_cast<uint16_t>(*number);
  return "";
}

// Any count of lines is accepted and kept within the 23..25 rows the screens need.
std::string SetScreenLines(HostOptions& options, const std::string& value) {
  auto number = ParseNumber(value, 0, 9999);
  if (!number) return RangeError("screen-lines", value, 0, 9999);
  // 10 becomes 23, 24 stays and 132 becomes 25, while -1 and 10000 were already refused above.
  options.screenLines = static_cast<int16_t>(std::clamp(*number, 23L, 25L));
  return "";
}

std::string SetDropFile(HostOptions& options, const std::string& value) {
  // An empty dropFile means that there is none, both here and in the INI rule for Node.
  if (value.empty()) return "--dropfile: the path is empty";
  options.dropFile = value;
  return "";
}

std::string SetRemoteFd(HostOptions& options, const std::string& value) {
  auto number = ParseNumber(value, 0, 1048576);
  if (!number) return RangeError("remote-fd", value, 0, 1048576);
  // Descriptor 0 is a valid value, so absence is told by the optional and not by a number. Only
  // the range is tested here; CompleteHostOptions tests that the descriptor is open.
  options.remoteFd = static_cast<int>(*number);
  return "";
}

std::string SetCharset(HostOptions& options, const std::string& value) {
  // The comparison is exact, so "UTF8" is refused, and a refused value leaves the charset as it
  // was.
  if (value == "cp437") {
    options.charset = HostOptions::Charset::Cp437;
  } else if (value == "utf8" || value == "utf-8") {
    options.charset = HostOptions::Charset::Utf8;
  } else if (value == "us-ascii" || value == "petscii") {
    options.charset = HostOptions::Charset::Ascii;
  } else {
    return "--charset: '" + WithoutControlCharacters(value) + "' is none of cp437, utf8, us-ascii, petscii";
  }
  return "";
}

std::string SetName(HostOptions& options, const std::string& value) {
  if (value == "real") {
    options.name = HostOptions::Name::Real;
  } else if (value == "alias") {
    options.name = HostOptions::Name::Alias;
  } else {
    return "--name: '" + WithoutControlCharacters(value) + "' is neither real nor alias";
  }
  return "";
}

std::string SetKeys(HostOptions& options, const std::string& value) {
  if (value == "ansi-bbs") {
    options.keys = HostOptions::Keys::AnsiBbs;
  } else if (value == "xterm") {
    options.keys = HostOptions::Keys::Xterm;
  } else if (value == "auto") {
    // An explicit auto differs from absent keys: EffectiveKeys then returns Auto even for a UTF-8
    // caller, and a Keys setting in the INI text no longer applies.
    options.keys = HostOptions::Keys::Auto;
  } else {
    return "--keys: '" + WithoutControlCharacters(value) + "' is none of ansi-bbs, xterm and auto";
  }
  return "";
}

// The size must equal the number of rows: with fewer rows the rest would hold null names, which
// FindOptionRule would compare against. ApplyIniOptions looks up its rules here by name too, so a
// renamed row must be renamed there as well. The row "h" serves "-h", since TakeLongOption strips
// one dash or two before the lookup.
constexpr std::array<OptionRule<HostOptions>, 20> OptionRules{{
    {"system-dir", true, SetSystemDirectory},
    {"ext-dir", true, SetExtensionDirectory},
    {"lines", true, SetLines},
    {"node", true, SetNode},
    {"user", true, SetUser},
    {"level", true, SetLevel},
    {"screen-lines", true, SetScreenLines},
    {"dropfile", true, SetDropFile},
    {"remote-fd", true, SetRemoteFd},
    {"stdio", false, SetFlag<HostOptions, &HostOptions::stdio>},
    {"telnet", false, SetFlag<HostOptions, &HostOptions::telnet>},
    {"charset", true, SetCharset},
    {"keys", true, SetKeys},
    {"name", true, SetName},
    {"demo", false, SetFlag<HostOptions, &HostOptions::demo>},
    {"waiting", false, SetFlag<HostOptions, &HostOptions::waiting>},
    {"count", false, SetFlag<HostOptions, &HostOptions::count>},
    {"help", false, SetFlag<HostOptions, &HostOptions::help>},
    {"version", false, SetFlag<HostOptions, &HostOptions::version>},
    {"h", false, SetFlag<HostOptions, &HostOptions::help>},
}};

// Handles the option at arguments[index]; advances index past its value.
std::string TakeOption(HostOptions& options, int count, const char* const* arguments, int& index) {
  // No value means that no rule has this name; index has not moved then, so arguments[index] below
  // is still the option itself. An empty string means taken, and any other text is the error to
  // show.
  std::optional<std::string> error = TakeLongOption(OptionRules, options, count, arguments, index);
  if (!error) return "unknown option '" + WithoutControlCharacters(arguments[index]) + "' (see --help)";
  return *error;
}

// The length test keeps a bare "--" out, which ends the options and names none.
bool IsHostOption(std::string_view argument) { return argument.size() > 2 && argument.substr(0, 2) == "--"; }

// "-L", "-V": what a sysop may type for the door's /L or --version; never a door argument.
bool IsSingleDashWord(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

// Options take effect in the order given, so of "--node 2 --node 5" the 5 stays. The first error
// stops the parse, and the options in the result are then only partly filled.
HostOptionsResult ParseHostOptions(int count, const char* const* arguments) {
  HostOptionsResult result;
  bool optionsEnded = false;
  // TakeOption may move index as well: with "--node 3 /L" it goes from 1 to 2, and the loop's own
  // step then reaches "/L".
  for (int index = 1; index < count; ++index) {
    std::string_view argument = arguments[index];
    if (!optionsEnded && argument == "--") {
      // Only the first "--" is swallowed. Whatever follows goes to the door, even "-L" or a second
      // "--".
      optionsEnded = true;
    } else if (!optionsEnded && (IsHostOption(argument) || argument == "-h")) {
      // This branch must come before the one for single-dash words, which would refuse "-h".
      result.error = TakeOption(result.options, count, arguments, index);
      if (!result.error.empty()) return result;
    } else if (!optionsEnded && IsSingleDashWord(argument)) {
      result.error = "unknown option '" + WithoutControlCharacters(std::string(argument)) + "' (see --help)";
      return result;
    } else {
      // A lone "-" also ends up here, as IsSingleDashWord wants at least one character after the
      // dash.
      result.options.doorArguments.emplace_back(argument);
    }
  }
  // Pairs of options are judged after the loop because they may come in either order, as in
  // "--count --waiting". When both tests fail, the message of the second replaces that of the
  // first.
  if (result.options.stdio && result.options.remoteFd)
    result.error = "--stdio and --remote-fd exclude each other";
  if (result.options.count && !result.options.waiting) result.error = "--count needs --waiting";
  return result;
}

void ApplyIniOptions(const std::string& iniText, HostOptions& options) {
  // The INI key, the option whose rule reads its value, and whether the command line set it.
  struct IniOption {
    const char* key;
    const char* option;
    // The lambdas below capture nothing, so they convert to this plain pointer and the table can
    // be constexpr.
    bool (*given)(const HostOptions&);
  };
  static constexpr IniOption IniOptions[] = {
      {"SystemDir", "system-dir", [](const HostOptions& o) { return !o.systemDirectory.empty(); }},
      {"ExtDir", "ext-dir", [](const HostOptions& o) { return !o.extensionDirectory.empty(); }},
      {"Lines", "lines", [](const HostOptions& o) { return o.lines.has_value(); }},
      // The caller's own line comes from the drop file when there is one.
      {"Node", "node", [](const HostOptions& o) { return o.node.has_value() || !o.dropFile.empty(); }},
      {"ScreenLines", "screen-lines", [](const HostOptions& o) { return o.screenLines.has_value(); }},
      {"Charset", "charset", [](const HostOptions& o) { return o.charset.has_value(); }},
      {"Keys", "keys", [](const HostOptions& o) { return o.keys.has_value(); }},
      {"Name", "name", [](const HostOptions& o) { return o.name.has_value(); }},
  };
  for (const IniOption& entry : IniOptions) {
    const std::string value = FindIniValue(iniText, entry.key);
    // An empty value counts as an absent key. given() is asked before the setter runs, because the
    // setter would overwrite what the command line chose.
    if (value.empty() || entry.given(options)) continue;
    // The lookup result is used without a null test, so each option name in IniOptions must have a
    // row in OptionRules. Going through the same setter gives the INI value the same ranges and
    // spellings as the command line.
    const std::string error = FindOptionRule(OptionRules, entry.option)->set(options, value);
    // A refused value does not end the run: the option stays open for its default, and the note
    // reads like "VELDRIN.INI Charset: --charset: 'x' is none of ...".
    if (!error.empty()) options.sysopNotes.push_back("VELDRIN.INI " + std::string(entry.key) + ": " + error);
  }
}

// An absent charset compares unequal to Utf8, so it gives Auto, just as Cp437 and Ascii do.
HostOptions::Keys EffectiveKeys(const HostOptions& options) {
  if (options.keys) return *options.keys;
  // A UTF-8 caller is xterm-class; behind a CP437 line it may be either kind.
  return options.charset == HostOptions::Charset::Utf8 ? HostOptions::Keys::Xterm : HostOptions::Keys::Auto;
}

std::string HostUsageText() {
  return "Usage: veldrin [options] [/L]\n"
         "Online messages between the lines of a multi-line BBS;\n"
         "/L shows a waiting message.\n"
         "\n"
         "  --system-dir DIR     holds ONLINE.PRO and VELDRIN/\n"
         "                       (default: the current directory)\n"
         "  --ext-dir DIR        holds VELDRIN.INI and VELDRIN.LST\n"
         "                       (default: the system directory)\n"
         "  --lines N            highest line number (default: records in ONLINE.PRO)\n"
         "  --node N             this caller's line (default 1)\n"
         "  --user NAME          the caller's name\n"
         "  --level N            the caller's access level (0..65535)\n"
         "  --screen-lines N     rows of the caller's screen, kept within 23..25\n"
         "                       (default 24)\n"
         "  --dropfile PATH      read DOOR32.SYS or DOOR.SYS; options beside it win\n"
         "  --remote-fd FD       the caller is on this connected socket\n"
         "  --stdio              the caller is on standard input and output\n"
         "  --telnet             the connection speaks telnet\n"
         "  --charset cp437|utf8 the caller's character set (default cp437); us-ascii and\n"
         "                       petscii callers are told that the door needs ANSI\n"
         "  --keys DIALECT       the caller's keys: ansi-bbs, xterm, or auto (told apart\n"
         "                       as they come; the default, xterm with utf8)\n"
         "  --name real|alias    the names of the caller and the list (default: as the\n"
         "                       BBS shows them, aliases under Synchronet and WWIV, else\n"
         "                       real)\n"
         "  --demo               run on a sample BBS in ./.demo (made on first use)\n"
         "  --waiting            draw nothing; exit 0 when a message waits for this\n"
         "                       caller, 1 when none (2: bad options)\n"
         "  --count              with --waiting: print how many wait\n"
         "  --help, --version\n";
}

std::string HostVersionText() { return "veldrin " + VersionNumber() + "\n"; }

std::string VersionNumber() { return VELDRIN_VERSION; }

std::string WithoutControlCharacters(const std::string& text) {
  std::string kept;
  kept.reserve(text.size());
  // The bytes must be unsigned: where char is signed, the CP437 and UTF-8 bytes from 0x80 up would
  // be negative, fall below 0x20 and be dropped.
  for (unsigned char character : text) {
    if (character >= 0x20 && character != 0x7F) kept.push_back(static_cast<char>(character));
  }
  return kept;
}

std::string WholeName(const std::string& text) {
  // Filtering can only shorten the text, so an equal size proves that nothing was removed.
  return WithoutControlCharacters(text).size() == text.size() ? text : std::string();
}

std::string CallerName(const std::string& text) {
  // Control bytes go before the cut, so they use up none of the places in the name.
  return WithoutControlCharacters(text).substr(0, OnlineNameLimit);
}

std::string WithTrailingSlash(const std::string& directory) {
  // Adding a slash to an empty directory would turn "not given" into the root directory.
  if (directory.empty() || directory.back() == '/') return directory;
  return directory + '/';
}

std::string AbsoluteDirectory(const std::string& directory, const std::string& workingDirectory) {
  if (!directory.empty() && directory[0] == '/') return WithTrailingSlash(directory);
  // With the working directory "/bbs/", "././door" becomes "/bbs/door/", and ".", "./" and an
  // empty text all become "/bbs/". A ".." is kept as written.
  std::string relative = directory;
  while (relative.substr(0, 2) == "./") relative.erase(0, 2);
  if (relative == ".") relative.clear();
  return WithTrailingSlash(WithTrailingSlash(workingDirectory) + relative);
}
