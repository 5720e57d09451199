// veldrin-online: keeps ONLINE.PRO for BBS software that does not write it itself; its
// logon and logoff events call "set" and "clear", and "list" shows what the door will show.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_options.hpp"
#include "host/online_file.hpp"

namespace {

constexpr const char* Usage =
    "Usage: veldrin-online [--system-dir DIR | --file PATH] COMMAND\n"
    "  set --node N --name NAME [--city CITY]   a caller is online on line N\n"
    "  clear --node N                           nobody is online on line N\n"
    "  clear --all                              nobody is online on any line\n"
    "  list                                     every line of ONLINE.PRO\n"
    "  --help, --version\n";

struct ToolArguments {
  std::string command;
  std::string file = "ONLINE.PRO";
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

// Takes "--name value" or "--name=value"; false when `argument` is not that option.
bool TakeValue(std::string_view name, int count, char** arguments, int& index, std::string& value,
               std::string& error) {
  std::string_view argument = arguments[index];
  if (argument == name) {
    if (index + 1 >= count) {
      error = std::string(name) + " needs a value";
      return true;
    }
    value = arguments[++index];
    return true;
  }
  if (argument.substr(0, name.size() + 1) == std::string(name) + "=") {
    value = std::string(argument.substr(name.size() + 1));
    return true;
  }
  return false;
}

ToolArguments Parse(int count, char** arguments) {
  ToolArguments parsed;
  for (int index = 1; index < count && parsed.error.empty(); ++index) {
    std::string value;
    if (TakeValue("--system-dir", count, arguments, index, value, parsed.error)) {
      parsed.file = WithTrailingSlash(value) + "ONLINE.PRO";
    } else if (TakeValue("--file", count, arguments, index, value, parsed.error)) {
      parsed.file = value;
    } else if (TakeValue("--node", count, arguments, index, value, parsed.error)) {
      parsed.node = LineNumber(value);
      if (!parsed.node)
        parsed.error = "--node: '" + WithoutControlCharacters(value) + "' is not a line from 1 to 997";
    } else if (TakeValue("--name", count, arguments, index, value, parsed.error)) {
      parsed.name = value;
    } else if (TakeValue("--city", count, arguments, index, value, parsed.error)) {
      parsed.city = value;
    } else if (std::string_view(arguments[index]) == "--all") {
      parsed.allLines = true;
    } else if (std::string_view(arguments[index]) == "--help") {
      parsed.command = "help";
    } else if (std::string_view(arguments[index]) == "--version") {
      parsed.command = "version";
    } else if (parsed.command.empty() && arguments[index][0] != '-') {
      parsed.command = arguments[index];
    } else {
      parsed.error = "unexpected argument '" + WithoutControlCharacters(arguments[index]) + "'";
    }
  }
  return parsed;
}

// ---- the commands -----------------------------------------------------------------------

int List(const ToolArguments& parsed) {
  int line = 0;
  for (const OnlineRecord& record : ReadOnlineFile(parsed.file)) {
    ++line;
    std::string name = WithoutControlCharacters(record.name);
    std::string city = WithoutControlCharacters(record.city);
    if (name.empty()) {
      std::printf("%3d  %s\n", line, "-");
    } else if (city.empty()) {
      std::printf("%3d  %s\n", line, name.c_str());
    } else {
      std::printf("%3d  %-35s %s\n", line, name.c_str(), city.c_str());
    }
  }
  return 0;
}

int Report(const std::string& error) {
  if (error.empty()) return 0;
  std::fprintf(stderr, "veldrin-online: %s\n", error.c_str());
  return 1;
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
    if (WithoutControlCharacters(*parsed.name).empty()) return Refuse("--name is empty");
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
    return 0;
  }
  if (parsed.command == "version") {
    std::printf("veldrin-online %s\n", VersionNumber().c_str());
    return 0;
  }
  if (parsed.command.empty()) return Refuse("no command");
  return Refuse("unknown command '" + WithoutControlCharacters(parsed.command) + "'");
}
