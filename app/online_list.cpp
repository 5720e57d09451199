#include "app/online_list.hpp"

#include <array>
#include <fstream>
#include <string>
#include <string_view>

#include "app/file_paths.hpp"
#include "screen/language_choice.hpp"
#include "screen/markup_printer.hpp"
#include "screen/screen_effects.hpp"
#include "term/host.hpp"

namespace {

constexpr size_t NameFieldSize = 36;
constexpr char Rule = '\xC4';
constexpr int16_t RuleLength = 78;

// 78 visible columns: dark grey rule, the product in light blue, dark grey rule.
const std::string TitleLine = std::string("~008~") + std::string(9, Rule) +
                              "~009~ Veldrin V1.00 - Online Messages - (C) 2026 Veldrin Team " + "~008~ " +
                              std::string(10, Rule) + "-";
// A line with nobody on it: what the list shows, and the name a message to it goes to.
const std::string NobodyOnline = "No User Online...";
const std::string NextUser = "Next User";
const std::string NoCity = ".";

constexpr const char* ColumnTitles = "~011~Line    Name                                   City";

const LanguageText HintLine = {
    "~012~  ENTER without entry ~007~or~012~ 998~007~ - ~015~Leave Veldrin       ~012~999 ~007~- "
    "~015~Message to ALL",
    "~012~ENTER ohne Eingabe ~007~oder~012~ 998~007~ - ~015~Programm verlassen       ~012~999 ~007~- "
    "~015~Nachricht an ALLE",
};

std::string RuleMarkup(const char* colorCode) { return colorCode + std::string(RuleLength, Rule); }

// A NUL-terminated text inside a fixed field, without the control characters that would
// move the cursor or clear the screen when the text is shown.
std::string FieldText(std::string_view field) {
  const size_t end = field.find('\0');
  std::string text;
  for (char character : field.substr(0, end)) {
    if (static_cast<unsigned char>(character) >= 0x20) text += character;
  }
  return text;
}

// The 64 bytes of the record of `lineNumber`, or an empty text when there is none.
std::string OnlineRecord(int16_t lineNumber) {
  const std::optional<std::string> path = OnlineFilePath(HostData());
  const int32_t offset = (int32_t{lineNumber} - 1) * OnlineRecordSize;
  if (!path || offset < 0) return {};
  std::ifstream file(*path, std::ios::binary);
  if (!file) return {};
  std::string record(OnlineRecordSize, '\0');
  file.seekg(offset);
  file.read(record.data(), OnlineRecordSize);
  if (!file || file.gcount() != OnlineRecordSize) return {};
  return record;
}

}  // namespace

OnlineListing ReadOnlineRecord(int16_t lineNumber) {
  const std::string record = OnlineRecord(lineNumber);
  const std::string_view fields(record);
  // A name of control characters alone is no name once they are removed.
  const std::string name = record.empty() ? std::string() : FieldText(fields.substr(0, NameFieldSize));
  if (name.empty()) return {NobodyOnline, NoCity, NextUser};
  return {name, FieldText(fields.substr(NameFieldSize)), name};
}

void DrawMenuHead() {
  ClearScreen();
  PrintMarkup(1, 1, TitleLine.c_str());
  PrintMarkup(1, 2, ColumnTitles);
  PrintMarkup(1, 3, RuleMarkup("~008~").c_str());
}

void ListOnlineLines() {
  const int16_t highestLine = HostData().config.highestLine;
  for (int32_t line = 1; line <= highestLine; ++line) {
    const int16_t lineNumber = static_cast<int16_t>(line);
    const int16_t row = static_cast<int16_t>(line + 3);
    const OnlineListing entry = ReadOnlineRecord(lineNumber);
    HostSetColor(0x0F);
    HostGotoXY(1, row);
    HostPrintf("  %02i    %s                         ", lineNumber, entry.name.c_str());
    HostGotoXY(48, row);
    HostPrintf("%s\n", entry.city.c_str());
  }
}

void DrawSeparator() {
  HostSetColor(0x08);
  HostPrintf("%s\n", std::string(RuleLength, Rule).c_str());
}

void DrawInstructions(int16_t language, int16_t row) {
  HostSetColor(0x0F);
  HostPrintf("%s", "\n\n\n");
  const std::string rule = RuleMarkup("~009~");
  PrintMarkup(1, static_cast<int16_t>(row + 4), rule.c_str());
  PrintMarkup(1, static_cast<int16_t>(row + 5), EnglishUnlessGerman(language, HintLine));
  PrintMarkup(1, static_cast<int16_t>(row + 6), rule.c_str());
}
