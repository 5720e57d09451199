// SPDX-License-Identifier: MIT
#include "screen/markup_printer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"

namespace {

constexpr uint8_t PriorColor = 0x4E;  // current before each case, to see what a text keeps

struct MarkupCase {
  const char* name;
  int16_t column;
  const char* text;
  std::string printed;              // CP437 bytes expected from `column` on
  std::vector<uint8_t> attributes;  // attribute of each printed cell
  uint8_t finalColor;
  int16_t cursorColumn;
};

const std::vector<MarkupCase> MarkupCases = {
    {"EmptyTextKeepsAttributeAndCursor", 10, "", "", {}, PriorColor, 10},
    {"PlainTextUsesCurrentAttribute", 1, "Hi", "Hi", {PriorColor, PriorColor}, PriorColor, 3},
    {"TrailingCodeSetsColorPrintsNothing", 1, "AB~012~", "AB", {PriorColor, PriorColor}, 0x0C, 3},
    {"MalformedCodeConsumesFourCharacters", 5, "~1~abXY", "XY", {0x01, 0x01}, 0x01, 7},
    {"CodeWithoutDigitsGivesBlackOnBlack", 1, "~abcdZ", "Z", {0x00}, 0x00, 2},
    {"TextEndingInsideCode", 1, "A~01", "A", {PriorColor}, 0x01, 2},
    {"CharacterAfterCodeIsPrintedEvenIfTilde", 1, "~~015~X", "~X", {0x0F, 0x0F}, 0x0F, 3},
    // the second tilde is printed as text; the closing tilde behind "009" then opens a
    // code of its own that consumes the X
    {"BackToBackCodes", 1, "~008~~009~X", "~009", {0x08, 0x08, 0x08, 0x08}, 0x00, 5},
    {"BoxDrawingBytesPassUnchanged", 3, "~009~\xDA\xC4\xBF", "\xDA\xC4\xBF", {0x09, 0x09, 0x09}, 0x09, 6},
    {"CodeTakesNoColumnAtRightEdge", 79, "~015~AB", "AB", {0x0F, 0x0F}, 0x0F, 81},
    {"FourDigitsKeepLowByte", 1, "~1234Z", "Z", {0xD2}, 0xD2, 2},
};

class MarkupPrinterTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupPrinterTest, PrintsCellsColorsAndCursor) {
  const MarkupCase& markupCase = GetParam();
  TestHost host;
  const int16_t row = 7;
  HostSetColor(PriorColor);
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
  EXPECT_EQ(host.screen().cursorColumn(), std::min<int>(markupCase.cursorColumn, 80));
  // one cursor move before every printed character and one at the end
  const auto moves = std::count_if(host.calls().begin(), host.calls().end(),
                                   [](const std::string& call) { return call.rfind("HostGotoXY(", 0) == 0; });
  EXPECT_EQ(moves, static_cast<long>(markupCase.printed.size()) + 1);
  EXPECT_EQ(host.calls().back(),
            "HostGotoXY(" + std::to_string(markupCase.cursorColumn) + "," + std::to_string(row) + ")");
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupPrinterTest, ::testing::ValuesIn(MarkupCases),
                         [](const ::testing::TestParamInfo<MarkupCase>& testInfo) {
                           return testInfo.param.name;
                         });

TEST(MarkupPrinter, LeavesCellsOutsideTheTextAlone) {
  TestHost host;
  PrintMarkup(3, 2, "~031~ab");
  EXPECT_EQ(host.textRow(2).substr(0, 6), "  ab  ");
  EXPECT_EQ(host.screen().cell(2, 2).attribute, 0x07);
  EXPECT_EQ(host.screen().cell(5, 2).attribute, 0x07);
  EXPECT_EQ(host.textRow(1), std::string(80, ' '));
  EXPECT_EQ(host.textRow(3), std::string(80, ' '));
}

}  // namespace
