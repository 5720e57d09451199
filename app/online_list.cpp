// SPDX-License-Identifier: MIT
#include "app/online_list.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/file_paths.hpp"
#include "base/online_record.hpp"
#include "screen/language_choice.hpp"
#include "screen/markup_printer.hpp"
#include "screen/screen_effects.hpp"
#include "term/host.hpp"

namespace {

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

// A record's text without the control characters that would move the cursor or clear the
// screen when the text is shown.
std::string FieldText(const std::string& field) {
  std::string text;
  for (char character : field) {
    if (static_cast<unsigned char>(character) >= 0x20) text += character;
  }
  return text;
}

// The menu fits the caller's screen with the list from row 4 and the instruction lines
// below the prompt on its last rows: 14 list rows on 25 lines, one fewer for each line less.
// A larger board lists only the lines someone is online on and the caller's own, one per
// row as a small board does while they fit, else in columns of the list's rows: the number
// and as much of the name as the column holds.
constexpr int16_t FirstListRow = 4;
constexpr int16_t RowsBelowTheList = 11;  // separator, prompt, a blank, instructions and rules

int32_t ListRows() {
  const int16_t screenLines = std::clamp<int16_t>(HostData().user.screenLines, 23, 25);
  return screenLines - RowsBelowTheList;
}

constexpr int32_t MostColumns = 6;  // 13 columns each: number, blank, eight letters, blank
const LanguageText MoreOnline = {" more", " weitere"};

struct ListedLine {
  int16_t lineNumber;
  OnlineListing entry;
};

std::vector<ListedLine> OccupiedLines(int16_t highestLine) {
  std::vector<ListedLine> listed;
  const int16_t ownLine = HostData().lineNumber;
  for (int32_t line = 1; line <= highestLine; ++line) {
    const int16_t lineNumber = static_cast<int16_t>(line);
    OnlineListing entry = ReadOnlineRecord(lineNumber);
    if (entry.name != NobodyOnline || lineNumber == ownLine) listed.push_back({lineNumber, std::move(entry)});
  }
  return listed;
}

// The number, the name from column 9 and the city from column 48, then a line break.
void DrawListedRow(const ListedLine& line, int16_t row) {
  HostSetColor(0x0F);
  HostGotoXY(1, row);
  HostPrintf("  %02i    %s                         ", line.lineNumber, line.entry.name.c_str());
  HostGotoXY(48, row);
  HostPrintf("%s\n", line.entry.city.c_str());
}

// Column by column, top to bottom; when even the narrowest columns cannot hold every line,
// the last place tells how many are left out.
int16_t ListInColumns(const std::vector<ListedLine>& listed, int16_t language) {
  const int32_t count = static_cast<int32_t>(listed.size());
  const int32_t listRows = ListRows();
  const int32_t columns = std::min<int32_t>(MostColumns, (count + listRows - 1) / listRows);
  const int32_t places = std::min<int32_t>(count, columns * listRows);
  const int32_t rows = (places + columns - 1) / columns;
  const int32_t width = 80 / columns;
  HostSetColor(0x0F);
  for (int32_t place = 0; place < places; ++place) {
    HostGotoXY(static_cast<int16_t>(place / rows * width + 1),
               static_cast<int16_t>(FirstListRow + place % rows));
    if (place == places - 1 && places < count) {
      HostPrintf("%3i%s", count - place, GermanUnlessEnglish(language, MoreOnline));
      break;
    }
    const ListedLine& line = listed[static_cast<size_t>(place)];
    HostPrintf("%3i %s", line.lineNumber, line.entry.name.substr(0, static_cast<size_t>(width - 5)).c_str());
  }
  return static_cast<int16_t>(rows);
}

void ListOccupiedLines(int16_t highestLine, int16_t language) {
  const std::vector<ListedLine> listed = OccupiedLines(highestLine);
  int16_t rows = static_cast<int16_t>(listed.size());
  if (rows <= ListRows()) {
    for (int16_t index = 0; index < rows; ++index)
      DrawListedRow(listed[static_cast<size_t>(index)], static_cast<int16_t>(FirstListRow + index));
  } else {
    rows = ListInColumns(listed, language);
  }
  HostGotoXY(1, static_cast<int16_t>(FirstListRow + rows));
}

}  // namespace

OnlineListing ReadOnlineRecord(int16_t lineNumber) {
  const std::optional<std::string> path = OnlineFilePath(HostData());
  const std::optional<OnlineRecord> record = path ? ReadOnlineRecordOf(*path, lineNumber) : std::nullopt;
  // A name of control characters alone is no name once they are removed.
  const std::string name = record ? FieldText(record->name) : std::string();
  if (name.empty()) return {NobodyOnline, NoCity, NextUser, false, ""};
  return {name, FieldText(record->city), name, true, record->name};
}

void DrawMenuHead() {
  ClearScreen();
  PrintMarkup(1, 1, TitleLine.c_str());
  PrintMarkup(1, 2, ColumnTitles);
  PrintMarkup(1, 3, RuleMarkup("~008~").c_str());
}

void ListOnlineLines(int16_t language) {
  const int16_t highestLine = HostData().config.highestLine;
  if (highestLine > ListRows()) return ListOccupiedLines(highestLine, language);
  for (int32_t line = 1; line <= highestLine; ++line) {
    const int16_t lineNumber = static_cast<int16_t>(line);
    DrawListedRow({lineNumber, ReadOnlineRecord(lineNumber)}, static_cast<int16_t>(line + 3));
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
