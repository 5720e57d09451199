// SPDX-License-Identifier: MIT
// Quoted rows of a message window in their own colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/message_window.hpp"
#include "host/testing/test_host.hpp"

namespace {

using Calls = std::vector<std::string>;

constexpr uint8_t Text = 0x75;
constexpr uint8_t Quote = 0x7C;

class QuotedRows : public ::testing::Test {
 protected:
  // The window's rows as 'T' (text colour) and 'Q' (quote colour) cells.
  std::string RowColours(const MessageWindow& window, int row) {
    // Window coordinates count from 1, the rows and their cells from 0: the window (5,3)-(24,3)
    // reads row 2 from cell 4, 20 cells long.
    return host.attributeRows({{Text, 'T'}, {Quote, 'Q'}})[window.view().top() + row - 1].substr(
        window.view().left() - 1, window.view().width().value());
  }

  Calls ColourCalls() {
    Calls colours;
    for (const std::string& call : host.calls()) {
      // rfind from position 0 matches at the start alone, so this is a prefix test.
      if (call.rfind("HostSetColor", 0) == 0) colours.push_back(call);
    }
    return colours;
  }

  TestHost host;
};

TEST_F(QuotedRows, AGreaterThanSignInTheFirstElevenColumnsQuotesTheRow) {
  struct Case {
    const char* row;
    bool quoted;
  };
  // Columns count from 0, so the sign in column 10 is the eleventh character and the last that
  // quotes.
  const Case cases[] = {
      {"> hello", true},       {"abcdefghij>", true},  // column 10
      {"abcdefghijk>", false},                         // column 11
      {"plain", false},        {"", false},
  };
  for (const Case& c : cases) {
    MessageWindow window(5, 3, 24, 3, c.row);
    window.redraw();
    EXPECT_EQ(RowColours(window, 0), std::string(20, c.quoted ? 'Q' : 'T')) << c.row;
  }
}

TEST_F(QuotedRows, TheColourIsSentOnlyWhenItSwitches) {
  MessageWindow window(5, 3, 24, 8, "> one\n> two\nthree\nfour\n> five");
  window.redraw();
  // The first call sets the text colour before the rows; then rows 0, 2, 4 and 5 switch. Rows 1
  // and 3 keep the colour of the row above and send nothing.
  EXPECT_EQ(ColourCalls(), (Calls{"HostSetColor(0x75)", "HostSetColor(0x7C)", "HostSetColor(0x75)",
                                  "HostSetColor(0x7C)", "HostSetColor(0x75)"}));
  const char* colours[] = {"Q", "Q", "T", "T", "Q", "T"};
  for (int row = 0; row < 6; ++row)
    EXPECT_EQ(RowColours(window, row), std::string(20, colours[row][0])) << row;
}

// Regression: a row that turned quoted or unquoted kept the old colour outside the
// changed span.
TEST_F(QuotedRows, ARowThatChangesItsQuoteStateIsRewrittenWhole) {
  MessageWindow window(5, 3, 24, 4, "hello world\nnext");
  window.redraw();
  window.setCursor(TextOffset(0));
  // Dropping the calls of the first drawing leaves just those of the key for the comparison.
  host.clearCalls();
  window.handleKey('>');
  // The quote state changes, so all 20 cells go out, the 8 blanks at the end included; the next
  // row is not sent.
  EXPECT_EQ(host.calls(), (Calls{"HostSetColor(0x75)", "HostSetColor(0x7C)", "HostGotoXY(5,3)",
                                 "HostPrintf(\">hello world        \")", "HostGotoXY(6,3)"}));
  EXPECT_EQ(RowColours(window, 0), std::string(20, 'Q'));

  host.clearCalls();
  window.handleKey('!');  // still quoted: only the changed span
  EXPECT_EQ(host.calls(), (Calls{"HostSetColor(0x75)", "HostSetColor(0x7C)", "HostGotoXY(6,3)",
                                 "HostPrintf(\"!hello world\")", "HostGotoXY(7,3)"}));

  // Deleting the sign leaves "!hello world", so the whole row has to return to the text colour.
  window.setCursor(TextOffset(0));
  window.handleKey(Key::Delete);  // unquoted again
  EXPECT_EQ(RowColours(window, 0), std::string(20, 'T'));
  EXPECT_EQ(RowColours(window, 1), std::string(20, 'T'));
}

}  // namespace
