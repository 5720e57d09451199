// SPDX-License-Identifier: MIT
#include "host/line/telnet_filter.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Telnet bytes, spelled out.
const std::string Iac = "\xff";
// WILL and WONT speak of the sender's own side of an option, DO and DONT of the other side's;
// hence a WILL is answered with DO or DONT, and a DO with WILL or WONT.
const std::string Will = "\xfb";
const std::string Wont = "\xfc";
const std::string Do = "\xfd";
const std::string Dont = "\xfe";
// Opens a subnegotiation, whose content runs until IAC SE and is not the caller's typing.
const std::string Sb = "\xfa";
const std::string Se = "\xf0";
const std::string Echo = "\x01";
const std::string Sga = "\x03";
// Built from a count, because the literal "\0" would convert to an empty string.
const std::string Binary = std::string(1, '\0');
const std::string TerminalType = "\x18";
const std::string WindowSize = "\x1f";

// What comes in, what must remain as the caller's typing, and what must be sent back, "" for
// nothing.
struct FilterCase {
  std::string received;
  std::string data;
  std::string answer;
};

TEST(TelnetFilter, CommandsLeaveOnlyTheCallersBytes) {
  // IAC IAC stands for one data byte 0xff. CR NUL and CR LF both come out as a single CR, so Enter
  // is one key whichever the client sends. Some literals are split because a hex escape takes
  // every hex digit after it: in "\xffb" the b would belong to the number.
  const FilterCase cases[] = {
      {"abc", "abc", ""},
      {"a" + Iac + Iac + "b",
       "a\xff"
       "b",
       ""},
      {"a\r" + std::string(1, '\0') + "b", "a\rb", ""},
      {"a\r\nb", "a\rb", ""},
      {"\r\r\n", "\r\r", ""},
      {std::string("\n\0", 2), std::string("\n\0", 2), ""},        // only after a CR
      {"x" + Iac + "\xf1" + "y" + Iac + "\xf9" + "z", "xyz", ""},  // NOP, GA
      {"k" + Iac + Sb + WindowSize + std::string("\0\x50\0\x18", 4) + Iac + Se + "l", "kl", ""},
      {Iac + Sb + TerminalType + Iac + Iac + "x" + Iac + Se + "m", "m", ""},  // IAC IAC inside
      {"1" + Iac + Will + WindowSize + "2", "12", Iac + Do + WindowSize},     // its window size is welcome
      {"1" + Iac + Do + TerminalType + "2", "12", Iac + Wont + TerminalType},
      {Iac + Will + Echo, "", Iac + Dont + Echo},  // the client must not echo our output
      {Iac + Will + Sga + Iac + Do + Echo, "", Iac + Do + Sga + Iac + Will + Echo},
      {Iac + Wont + TerminalType + Iac + Dont + WindowSize, "", ""},  // already off: silence
  };
  for (const FilterCase& test : cases) {
    // A filter remembers which options are on, so each case gets its own; the answer is collected
    // while receiving and taken afterwards.
    TelnetFilter filter;
    EXPECT_EQ(filter.receive(test.received), test.data) << testing::PrintToString(test.received);
    EXPECT_EQ(filter.takeAnswer(), test.answer) << testing::PrintToString(test.received);
  }
}

TEST(TelnetFilter, OpeningOfferIsAcknowledgedWithoutLoops) {
  TelnetFilter filter;
  // The offer itself counts as asked, so the agreement below is a reply to it and must not be
  // answered again.
  EXPECT_EQ(filter.openingOffer(), Iac + Will + Echo + Iac + Will + Sga + Iac + Will + Binary + Iac + Do +
                                       Sga + Iac + Do + Binary + Iac + Do + WindowSize);
  // A client agreeing to everything: its answers need no answer.
  std::string agreement =
      Iac + Do + Echo + Iac + Do + Sga + Iac + Do + Binary + Iac + Will + Sga + Iac + Will + Binary;
  EXPECT_EQ(filter.receive(agreement + "hi"), "hi");
  EXPECT_EQ(filter.takeAnswer(), "");
  // Local options are this side's, turned on by the client's DO; remote ones are the client's,
  // turned on by its WILL.
  EXPECT_TRUE(filter.localEnabled(TelnetFilter::Echo));
  EXPECT_TRUE(filter.remoteEnabled(TelnetFilter::Binary));
  // The same agreement again changes nothing and is not answered.
  filter.receive(agreement);
  EXPECT_EQ(filter.takeAnswer(), "");
  // Later the client turns binary off: acknowledged once.
  filter.receive(Iac + Wont + Binary);
  EXPECT_EQ(filter.takeAnswer(), Iac + Dont + Binary);
  EXPECT_FALSE(filter.remoteEnabled(TelnetFilter::Binary));
  // Binary is already off by now, so the repeated WONT gets silence. Answering only changes is
  // what keeps two sides from acknowledging each other forever.
  filter.receive(Iac + Wont + Binary);
  EXPECT_EQ(filter.takeAnswer(), "");
}

// An empty optional means the client has said nothing usable about that dimension.
struct WindowCase {
  const char* what;
  std::string received;
  std::optional<int> rows;
  // The default lets a case leave the columns out when none are expected.
  std::optional<int> columns = std::nullopt;
};

// NAWS: the client's window size, its rows and its columns.
TEST(TelnetFilter, WindowSizeGivesTheRowsOfTheCallersWindow) {
  // Columns come first, then rows, each as two bytes with the high one first: 00 84 00 2b is 132
  // columns by 43 rows. A 255 must be doubled even inside the subnegotiation, and is still one
  // byte of the four. Rows and columns are judged separately, so a zero in one keeps the other.
  const WindowCase cases[] = {
      {"80 x 25", Iac + Sb + WindowSize + std::string("\0\x50\0\x19", 4) + Iac + Se, 25, 80},
      {"a later size replaces it",
       Iac + Sb + WindowSize + std::string("\0\x50\0\x19", 4) + Iac + Se + Iac + Sb + WindowSize +
           std::string("\0\x84\0\x2b", 4) + Iac + Se,
       43, 132},
      {"255 rows, its byte doubled",
       Iac + Sb + WindowSize + std::string("\0\x50\0", 3) + Iac + Iac + Iac + Se, 255, 80},
      {"zero rows say nothing", Iac + Sb + WindowSize + std::string("\0\x50\0\0", 4) + Iac + Se, std::nullopt,
       80},
      {"40 columns", Iac + Sb + WindowSize + std::string("\0\x28\0\x18", 4) + Iac + Se, 24, 40},
      {"zero columns say nothing", Iac + Sb + WindowSize + std::string("\0\0\0\x18", 4) + Iac + Se, 24},
      {"too short", Iac + Sb + WindowSize + std::string("\0\x50\0", 3) + Iac + Se, std::nullopt},
      {"another option", Iac + Sb + TerminalType + std::string("\0\x50\0\x19", 4) + Iac + Se, std::nullopt},
  };
  for (const WindowCase& test : cases) {
    TelnetFilter whole;
    EXPECT_EQ(whole.receive(test.received + "k"), "k") << test.what;
    EXPECT_EQ(whole.windowRows(), test.rows) << test.what;
    EXPECT_EQ(whole.windowColumns(), test.columns) << test.what;
    // The same bytes one at a time: a sequence may be cut between two reads, so the filter has to
    // carry its state from call to call.
    TelnetFilter split;
    for (char byte : test.received) split.receive(std::string(1, byte));
    EXPECT_EQ(split.windowRows(), test.rows) << test.what;
    EXPECT_EQ(split.windowColumns(), test.columns) << test.what;
  }
}

TEST(TelnetFilter, RefusedOfferStaysOffWithoutAnAnswer) {
  TelnetFilter filter;
  filter.openingOffer();
  // Both are refusals of what was just offered, so they need no reply; the options simply stay
  // off.
  filter.receive(Iac + Dont + Echo + Iac + Wont + Binary);
  EXPECT_EQ(filter.takeAnswer(), "");
  EXPECT_FALSE(filter.localEnabled(TelnetFilter::Echo));
  EXPECT_FALSE(filter.remoteEnabled(TelnetFilter::Binary));
}

TEST(TelnetFilter, NegotiationInterleavedWithKeysSplitAtEveryByte) {
  // Piece by piece: the WILL vanishes, CR NUL leaves CR, IAC IAC leaves 0xff, the two-byte window
  // size is swallowed, the arrow key's escape sequence passes whole, and CR LF leaves CR.
  const std::string received = "ab" + Iac + Will + WindowSize + "\r" + std::string(1, '\0') + "c" + Iac +
                               Iac + Iac + Sb + WindowSize + "\x01\x02" + Iac + Se + "\x1b[A\r\nd";
  TelnetFilter whole;
  std::string expected = whole.receive(received);
  EXPECT_EQ(expected, "ab\rc\xff\x1b[A\rd");
  TelnetFilter split;
  std::string data;
  for (char byte : received) data += split.receive(std::string(1, byte));
  EXPECT_EQ(data, expected);
  // The answers must not depend on how the bytes were cut either.
  EXPECT_EQ(split.takeAnswer(), whole.takeAnswer());
}

// RFC 1091: DO TTYPE with a SEND, the client's WILL, our SEND again, its IS and the name.
TEST(TelnetFilter, TerminalTypeIsAskedForAndItsNameTakenOnce) {
  // The first byte inside the subnegotiation: 0 begins the client's reply with its name, 1 is the
  // request for it.
  const std::string Is = std::string(1, '\0');
  const std::string Send = "\x01";
  TelnetFilter filter;
  filter.openingOffer();
  EXPECT_EQ(filter.askTerminalType(), Iac + Do + TerminalType + Iac + Sb + TerminalType + Send + Iac + Se);
  EXPECT_EQ(filter.receive("a" + Iac + Will + TerminalType + "b"), "ab");
  EXPECT_EQ(filter.takeAnswer(), Iac + Sb + TerminalType + Send + Iac + Se);
  // A repeated WILL must not bring on another SEND.
  filter.receive(Iac + Will + TerminalType);
  EXPECT_EQ(filter.takeAnswer(), "") << "asked once";
  // The control byte inside the name is dropped, giving XTERM-256COLOR. The literal is split
  // because the C of COLOR would be read as a hex digit.
  EXPECT_EQ(filter.receive(Iac + Sb + TerminalType + Is +
                           "XTERM-256\x01"
                           "COLOR" +
                           Iac + Se + "c"),
            "c");
  EXPECT_EQ(filter.takeTerminalType(), std::optional<std::string>("XTERM-256COLOR"));
  // Taking the name empties it, so the caller of the filter sees it once.
  EXPECT_EQ(filter.takeTerminalType(), std::nullopt);
  filter.receive(Iac + Sb + TerminalType + Is + "XTERM" + Iac + Se);
  EXPECT_EQ(filter.takeTerminalType(), std::nullopt) << "the next name of the client's list is not taken";
  TelnetFilter longName;
  longName.askTerminalType();
  // 500 characters are cut to 64, so a client cannot make the name grow without limit.
  longName.receive(Iac + Sb + TerminalType + Is + std::string(500, 'x') + Iac + Se);
  EXPECT_EQ(longName.takeTerminalType()->size(), 64u) << "a name no longer than a name";
}

// The option was on before the door started (the BBS asked first): the client does not
// answer DO again, but the SEND that goes with it gets the name.
TEST(TelnetFilter, TerminalTypeAlreadyNegotiatedIsAskedForAllTheSame) {
  const std::string Is = std::string(1, '\0');
  TelnetFilter filter;
  filter.openingOffer();
  EXPECT_NE(filter.askTerminalType().find(Iac + Sb + TerminalType + "\x01" + Iac + Se), std::string::npos);
  // The name is accepted without a WILL before it, because asking alone makes the filter expect
  // it.
  EXPECT_EQ(filter.receive(Iac + Sb + TerminalType + Is + "syncterm" + Iac + Se + "k"), "k");
  EXPECT_EQ(filter.takeTerminalType(), std::optional<std::string>("syncterm"));
  EXPECT_EQ(filter.takeAnswer(), "");
}

TEST(TelnetFilter, ATerminalTypeNobodyAskedForIsRefusedAndIgnored) {
  TelnetFilter filter;
  filter.openingOffer();
  // Without askTerminalType the option is unwanted: the WILL is refused, and a name sent all the
  // same is swallowed without being kept.
  filter.receive(Iac + Will + TerminalType);
  EXPECT_EQ(filter.takeAnswer(), Iac + Dont + TerminalType);
  filter.receive(Iac + Sb + TerminalType + std::string(1, '\0') + "syncterm" + Iac + Se);
  EXPECT_EQ(filter.takeTerminalType(), std::nullopt);
}

TEST(TelnetFilter, UnterminatedSubnegotiationEndsAtTheNextCommand) {
  TelnetFilter filter;
  // IAC DO cannot be part of the content, so it ends the open subnegotiation and still counts as a
  // command: "junk" is dropped, ECHO is answered and "ok" gets through. Otherwise a missing IAC SE
  // would swallow every later key.
  EXPECT_EQ(filter.receive(Iac + Sb + TerminalType + "junk" + Iac + Do + Echo + "ok"), "ok");
  EXPECT_EQ(filter.takeAnswer(), Iac + Will + Echo);
}

TEST(TelnetEscapeOutput, DoublesEveryIac) {
  // A single 0xff in the output would start a command at the client. Each one is doubled by
  // itself, so two in a row become four.
  EXPECT_EQ(TelnetEscapeOutput("a\xff"
                               "b\xff\xff"),
            "a\xff\xff"
            "b\xff\xff\xff\xff");
  // Other bytes above 0x7f are left as they are.
  EXPECT_EQ(TelnetEscapeOutput("plain \xc4"), "plain \xc4");
}

}  // namespace
