// SPDX-License-Identifier: MIT
#include "screen/markup_printer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"

namespace {

// Runs PrintMarkup over a table of texts and checks the bytes, the colour of each cell, the final
// colour, the cursor and the number of cursor moves. A tilde opens a colour code; the colour then
// holds for the text behind it and stays current after the call. Each case starts from a known
// colour and an emptied call log, so that what PrintMarkup itself did can be told apart.
constexpr uint8_t PriorColor = 0x4E;  // current before each case, to see what a text keeps

struct MarkupCase {
  const char* name;
  int16_t column;
  const char* text;
  std::string printed;              // CP437 bytes expected from `column` on
  std::vector<uint8_t> attributes;  // attribute of each printed cell
  uint8_t finalColor;
  // This is the column asked for in the last move, which may be 81, one past the edge.
  int16_t cursorColumn;
};

// A code takes the four characters after its tilde, whatever they are, and the digits among them
// form a decimal number: "012~" gives 12, or 0x0C, "1~ab" gives 1, and "abcd" gives 0. Only the
// low byte is kept, so 1234, or 0x4D2, becomes 0xD2. The character right after a code is printed
// without being tested for a tilde.
const std::vector<MarkupCase> MarkupCases = {
    {.name = "EmptyTextKeepsAttributeAndCursor",
     .column = 10,
     .text = "",
     .printed = "",
     .attributes = {},
     .finalColor = PriorColor,
     .cursorColumn = 10},
    {.name = "PlainTextUsesCurrentAttribute",
     .column = 1,
     .text = "Hi",
     .printed = "Hi",
     .attributes = {PriorColor, PriorColor},
     .finalColor = PriorColor,
     .cursorColumn = 3},
    {.name = "TrailingCodeSetsColorPrintsNothing",
     .column = 1,
     .text = "AB~012~",
     .printed = "AB",
     .attributes = {PriorColor, PriorColor},
     .finalColor = 0x0C,
     .cursorColumn = 3},
    {.name = "MalformedCodeConsumesFourCharacters",
     .column = 5,
     .text = "~1~abXY",
     .printed = "XY",
     .attributes = {0x01, 0x01},
     .finalColor = 0x01,
     .cursorColumn = 7},
    {.name = "CodeWithoutDigitsGivesBlackOnBlack",
     .column = 1,
     .text = "~abcdZ",
     .printed = "Z",
     .attributes = {0x00},
     .finalColor = 0x00,
     .cursorColumn = 2},
    {.name = "TextEndingInsideCode",
     .column = 1,
     .text = "A~01",
     .printed = "A",
     .attributes = {PriorColor},
     .finalColor = 0x01,
     .cursorColumn = 2},
    {.name = "CharacterAfterCodeIsPrintedEvenIfTilde",
     .column = 1,
     .text = "~~015~X",
     .printed = "~X",
     .attributes = {0x0F, 0x0F},
     .finalColor = 0x0F,
     .cursorColumn = 3},
    // the second tilde is printed as text; the closing tilde behind "009" then opens a
    // code of its own that consumes the X
    {.name = "BackToBackCodes",
     .column = 1,
     .text = "~008~~009~X",
     .printed = "~009",
     .attributes = {0x08, 0x08, 0x08, 0x08},
     .finalColor = 0x00,
     .cursorColumn = 5},
    {.name = "BoxDrawingBytesPassUnchanged",
     .column = 3,
     .text = "~009~\xDA\xC4\xBF",
     .printed = "\xDA\xC4\xBF",
     .attributes = {0x09, 0x09, 0x09},
     .finalColor = 0x09,
     .cursorColumn = 6},
    {.name = "CodeTakesNoColumnAtRightEdge",
     .column = 79,
     .text = "~015~AB",
     .printed = "AB",
     .attributes = {0x0F, 0x0F},
     .finalColor = 0x0F,
     .cursorColumn = 81},
    {.name = "FourDigitsKeepLowByte",
     .column = 1,
     .text = "~1234Z",
     .printed = "Z",
     .attributes = {0xD2},
     .finalColor = 0xD2,
     .cursorColumn = 2},
};

class MarkupPrinterTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupPrinterTest, PrintsCellsColorsAndCursor) {
  const MarkupCase& markupCase = GetParam();
  TestHost host;
  const int16_t row = 7;
  HostSetColor(PriorColor);
  // Setting the prior colour is logged too; clearing the log leaves only the calls made by
  // PrintMarkup to be counted.
  host.clearCalls();

  PrintMarkup(markupCase.column, row, markupCase.text);

  const std::string rowText = host.textRow(row);
  for (size_t index = 0; index < markupCase.printed.size(); ++index) {
    const int column = markupCase.column + static_cast<int>(index);
    SCOPED_TRACE(column);
    EXPECT_EQ(static_cast<uint8_t>(rowText[static_cast<size_t>(column - 1)]),
              static_cast<uint8_t>(markupCase.printed[index]));
    EXPECT_EQ(host.screen().cell(column, row).attribute, markupCase.attributes[index]);
  }
  EXPECT_EQ(host.screen().attribute(), markupCase.finalColor);
  EXPECT_EQ(host.screen().cursorRow(), row);
  // The screen holds its cursor at column 80 even when the last move asked for 81; the logged call
  // below keeps the 81.
  EXPECT_EQ(host.screen().cursorColumn(), std::min<int>(markupCase.cursorColumn, 80));
  // one cursor move before every printed character and one at the end
  const auto moves = std::count_if(host.calls().begin(), host.calls().end(),
                                   [](const std::string& call) { return call.rfind("HostGotoXY(", 0) == 0; });
  // "Hi" makes three moves; codes add none, since they print nothing.
  EXPECT_EQ(moves, static_cast<long>(markupCase.printed.size()) + 1);
  EXPECT_EQ(host.calls().back(),
            "HostGotoXY(" + std::to_string(markupCase.cursorColumn) + "," + std::to_string(row) + ")");
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupPrinterTest, ::testing::ValuesIn(MarkupCases),
                         [](const ::testing::TestParamInfo<MarkupCase>& testInfo) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters, digits and underscores.
                           return testInfo.param.name;
                         });

TEST(MarkupPrinter, LeavesCellsOutsideTheTextAlone) {
  TestHost host;
  // 031 is decimal, so the two letters get 0x1F, and the cells beside them keep 0x07.
  PrintMarkup(3, 2, "~031~ab");
  EXPECT_EQ(host.textRow(2).substr(0, 6), "  ab  ");
  EXPECT_EQ(host.screen().cell(2, 2).attribute, 0x07);
  EXPECT_EQ(host.screen().cell(5, 2).attribute, 0x07);
  EXPECT_EQ(host.textRow(1), std::string(80, ' '));
  EXPECT_EQ(host.textRow(3), std::string(80, ' '));
}

}  // namespace
