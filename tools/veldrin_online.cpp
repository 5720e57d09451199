// SPDX-License-Identifier: MIT
// veldrin-online: keeps ONLINE.PRO for BBS software that does not write it itself; its
// logon and logoff events call "set" and "clear", and "list" shows what the door will show.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include "base/bbs_files.hpp"

#include "host/bbs/online_file.hpp"
#include "host/line/local_charset.hpp"
#include "host/line/utf8_input.hpp"
#include "host/process/host_options.hpp"
#include "host/process/long_options.hpp"
#include "host/process/standard_output.hpp"
#include "host/terminal/cp437.hpp"

namespace {

constexpr const char* Usage =
    "Usage: veldrin-online [--system-dir DIR | --file PATH] COMMAND\n"
    "  set --node N --name NAME [--city CITY]   a caller is online on line N\n"
    "  clear --node N                           nobody is online on line N\n"
    "  clear --all                              nobody is online on any line\n"
    "  list                                     every line of ONLINE.PRO\n"
    "  -h, --help, --version\n";

struct ToolArguments {
  std::string command;
  std::string file = OnlineFileName;
  std::optional<int> node;
  bool allLines = false;
  std::optional<std::string> name;
  std::string city;
  std::string error;
};

std::optional<int> LineNumber(const std::string& text) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > HighestLineLimit) return std::nullopt;
  return static_cast<int>(value);
}

// ---- the table of options ---------------------------------------------------------------

std::string SetSystemDirectory(ToolArguments& parsed, const std::string& value) {
  parsed.file = WithTrailingSlash(value) + OnlineFileName;
  return "";
}

std::string SetFile(ToolArguments& parsed, const std::string& value) {
  parsed.file = value;
  return "";
}

std::string SetNode(ToolArguments& parsed, const std::string& value) {
  parsed.node = LineNumber(value);
  return parsed.node ? "" : "--node: '" + WithoutControlCharacters(value) + "' is not a line from 1 to 997";
}

// Names and cities come as the sysop's terminal or the BBS types them, in UTF-8; the file
// holds CP437, as the door shows it.
std::string SetName(ToolArguments& parsed, const std::string& value) {
  parsed.name = Utf8ToCp437(value);
  return "";
}

std::string SetCity(ToolArguments& parsed, const std::string& value) {
  parsed.city = Utf8ToCp437(value);
  return "";
}

template <const char* Command>
std::string SetCommand(ToolArguments& parsed, const std::string&) {
  parsed.command = Command;
  return "";
}

constexpr char Help[] = "help";
constexpr char Version[] = "version";

constexpr std::array<OptionRule<ToolArguments>, 9> OptionRules{{
    {"system-dir", true, SetSystemDirectory},
    {"file", true, SetFile},
    {"node", true, SetNode},
    {"name", true, SetName},
    {"city", true, SetCity},
    {"all", false, SetFlag<ToolArguments, &ToolArguments::allLines>},
    {"help", false, SetCommand<Help>},
    {"h", false, SetCommand<Help>},
    {"version", false, SetCommand<Version>},
}};

bool IsOption(std::string_view argument) {
  return (argument.size() > 2 && argument.substr(0, 2) == "--") || argument == "-h";
}

// After "--" every argument is a word, even one that starts with a dash.
ToolArguments Parse(int count, char** arguments) {
  ToolArguments parsed;
  bool optionsEnded = false;
  for (int index = 1; index < count && parsed.error.empty(); ++index) {
    const std::string_view argument = arguments[index];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && IsOption(argument)) {
      std::optional<std::string> error = TakeLongOption(OptionRules, parsed, count, arguments, index);
      parsed.error =
          error ? *error : "unexpected argument '" + WithoutControlCharacters(arguments[index]) + "'";
    } else if (parsed.command.empty() && (optionsEnded || (!argument.empty() && argument[0] != '-'))) {
      parsed.command = argument;
    } else {
      parsed.error = "unexpected argument '" + WithoutControlCharacters(arguments[index]) + "'";
    }
  }
  return parsed;
}

// A name of blanks alone (once control characters are gone) names nobody.
bool IsBlank(const std::string& name) {
  return WithoutControlCharacters(name).find_first_not_of(' ') == std::string::npos;
}

// ---- the commands -----------------------------------------------------------------------

// A record's CP437 text as the sysop's terminal shows it: in UTF-8 where the locale is UTF-8,
// padded with blanks to `width` characters.
std::string Shown(const std::string& cp437, bool utf8, size_t width = 0) {
  std::string shown;
  for (char byte : cp437) {
    if (utf8) {
      AppendUtf8(shown, static_cast<uint8_t>(byte));
    } else {
      shown += byte;
    }
  }
  return shown + std::string(width > cp437.size() ? width - cp437.size() : 0, ' ');
}

int Report(const std::string& error) {
  if (error.empty()) return 0;
  std::fprintf(stderr, "veldrin-online: %s\n", error.c_str());
  return 1;
}

// Lists the whole records; a file that is not there or cannot be read is an error, and so is
// one cut off inside a record (after the records it holds).
int List(const ToolArguments& parsed) {
  const OnlineFileContent content = ReadOnlineFileContent(parsed.file);
  if (content.error != 0) return Report("cannot read " + parsed.file + ": " + content.problem());
  const bool utf8 = LocalCharset() == TerminalCharset::Utf8;
  int line = 0;
  for (const OnlineRecord& record : content.records) {
    ++line;
    std::string name = WithoutControlCharacters(record.name);
    std::string city = WithoutControlCharacters(record.city);
    if (name.empty()) {
      std::printf("%3d  %s\n", line, "-");
    } else if (city.empty()) {
      std::printf("%3d  %s\n", line, Shown(name, utf8).c_str());
    } else {
      std::printf("%3d  %s %s\n", line, Shown(name, utf8, OnlineNameLimit).c_str(),
                  Shown(city, utf8).c_str());
    }
  }
  if (FinishStandardOutput("veldrin-online") != 0) return 1;
  return Report(content.strayBytes == 0 ? "" : parsed.file + " " + content.problem());
}

int Refuse(const std::string& error) {
  std::fprintf(stderr, "veldrin-online: %s\n", error.c_str());
  std::fprintf(stderr, "%s", Usage);
  return 2;
}

}  // namespace

int main(int count, char** arguments) {
  ToolArguments parsed = Parse(count, arguments);
  if (!parsed.error.empty()) return Refuse(parsed.error);
  if (parsed.allLines && parsed.command != "clear") return Refuse("--all belongs to clear");
  if (parsed.command == "list") return List(parsed);
  if (parsed.command == "set") {
    if (!parsed.node || !parsed.name) return Refuse("set needs --node and --name");
    if (IsBlank(*parsed.name)) return Refuse("--name is empty");
    return Report(WriteOnlineRecord(parsed.file, *parsed.node, {*parsed.name, parsed.city}));
  }
  if (parsed.command == "clear" && parsed.allLines) {
    if (parsed.node) return Refuse("clear takes --node or --all, not both");
    return Report(ClearOnlineFile(parsed.file));
  }
  if (parsed.command == "clear") {
    if (!parsed.node) return Refuse("clear needs --node or --all");
    return Report(WriteOnlineRecord(parsed.file, *parsed.node, {}));
  }
  if (parsed.command == "help") {
    std::printf("%s", Usage);
    return FinishStandardOutput("veldrin-online");
  }
  if (parsed.command == "version") {
    std::printf("veldrin-online %s\n", VersionNumber().c_str());
    return FinishStandardOutput("veldrin-online");
  }
  if (parsed.command.empty()) return Refuse("no command");
  return Refuse("unknown command '" + WithoutControlCharacters(parsed.command) + "'");
}
