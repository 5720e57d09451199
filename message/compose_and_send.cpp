// SPDX-License-Identifier: MIT
#include "message/compose_and_send.hpp"
#include "base/bbs_files.hpp"
#include "base/online_record.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "message/mailbox.hpp"
#include "message/message_screen.hpp"
#include "message/message_store.hpp"
#include "screen/framed_box.hpp"
#include "screen/language_choice.hpp"
#include "screen/markup_printer.hpp"
#include "screen/screen_effects.hpp"
#include "screen/window_colors.hpp"
#include "term/host.hpp"

namespace {

// ---- texts --------------------------------------------------------------------------------

const LanguageText SubjectPrompt = {"~031~ Please enter Msg Subject: ", "~031~ Geben Sie ein Subject an: "};
const char* const SubjectField = "~015~                        ";
const LanguageText RecipientLabel = {"~031~To / Node........: ~030~", "~031~Empfaenger.......: ~030~"};
const LanguageText AllLinesValue = {"Message to ALL", "Nachricht an ALLE"};
const LanguageText OnLine = {" on Line ", " auf Line "};  // between the recipient and the line
const char* const SubjectLabel = "~031~Subject..........: ~030~";
const LanguageText EscapeHint = {
    "~031~   Press <ESC> for menu options                                          ",
    "~031~   Druecke <ESC> fuer die Menue Optionen                                 "};
const char* const MenuLine =
    "~028~<I> ~031~Info  ~028~<H>~031~ Help  ~028~<A>~031~ Abort  ~028~<S>~031~ Save Message  "
    "~028~<Enter>~031~ continue writing";
const char* const MenuKeys = "IHAS\r";
const char* const PressAnyKey =
    "~030~Press any Key to continue...                                             ";
const LanguageText SaveFailed = {
    "~028~   ERROR: Message could not be saved !   ~030~Press <Enter> to continue...    ",
    "~028~   FEHLER: Nachricht nicht gespeichert !   ~030~Weiter mit <ENTER>...         "};

// The information page: logo, copyright and rights lines, each 51 columns.
const char* const InformationLines[] = {
    "~031~      \xB7   \xD6 \xD6\xC4\xC4\xC4 \xD6    \xD6\xC4\xC4\xB7  \xD6\xC4\xC4\xB7 \xD6 \xD6\xB7  \xD6  "
    "         ",
    "~031~      \xBA   \xBA \xC7\xC4   \xBA    \xBA  \xBA  \xC7\xC4\xD2\xBD \xBA \xBA\xD3\xB7 \xBA          "
    " ",
    "~031~      \xD3\xB7 \xD6\xBD \xBA    \xBA    \xBA  \xBA  \xBA \xD3\xB7 \xBA \xBA \xD3\xB7\xBA          "
    " ",
    "~031~       \xD3\xC4\xBD  \xD3\xC4\xC4\xC4 \xD3\xC4\xC4\xC4 \xD3\xC4\xC4\xBD  \xD3  \xD3 \xD3 \xD3  "
    "\xD3\xBD  V1.00    ",
    "~028~        Copyright (c) 2026 The Veldrin Authors     ",
    "~019~   Online messages between the lines of a BBS  ~027~    ",
};

// The help page: title and key table, each 57 columns.
const char* const HelpLines[] = {
    "~027~  Help page for ~029~Veldrin V1.00 ~027~ Copyright (c) 2026 Veldrin",
    "~031~"
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCB"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBB",
    "~031~\xBA CursorKeys Cursor position  \xBA  Ctrl T  Delete word    \xBA",
    "~031~\xBA BackSpace  Del Char To Left \xBA  Ctrl Y  Delete line    \xBA",
    "~031~\xBA Del        Delete Current   \xBA  Ctrl V  Toggle Insert  \xBA",
    "~031~\xBA Home       Cursor HOME      \xBA  End     Cursor END     \xBA",
    "~031~"
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCA"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBC",
};

constexpr int16_t ParkColumn = 79;
// The mark stands on row 19, or on the row above the status box's frame when that frame
// reaches row 19 (a 23-line screen).
int16_t ParkRow(int16_t statusRow) { return std::min<int16_t>(19, static_cast<int16_t>(statusRow - 2)); }

// ---- the compose screen -------------------------------------------------------------------

// Everything one call of ComposeAndSend works with.
struct ComposeScreen {
  const MessageRun& run;
  WindowColors colors;
  int16_t statusRow;
  MessageWindow& window;
  std::string subject;
};

void BuildComposeScreen(ComposeScreen& screen) {
  const HostDataBlock& data = HostData();
  OpenScreen(screen.run.scrollMode);
  DrawScreenHeader();
  DrawMessageFrames(screen.colors, screen.statusRow);
  SetUpMessageWindow(screen.window, screen.colors);
  // The list sits beside VELDRIN.INI, joined the same way; a missing list only means no
  // replacements.
  screen.window.loadReplacements(
      PathInDirectory(data.config.extensionDirectory, ReplacementListName).value_or("").c_str());
  screen.window.redraw();
}

void AskForSubject(ComposeScreen& screen) {
  PrintMarkup(15, 12, GermanUnlessEnglish(screen.run.language, SubjectPrompt));
  PrintMarkup(42, 12, SubjectField);
  HostGotoXY(42, 12);
  char typed[24] = {};
  HostInput(typed, 23, 128);
  screen.subject = typed;
}

// The subject: asked for in its panel, or an answer's.
void TakeSubject(ComposeScreen& screen) {
  if (screen.run.reply) {
    screen.subject = screen.run.reply->subject;
    return;
  }
  PanelWindow subjectPanel(15, 12, 65, 12, "");
  SetUpPanel(subjectPanel, screen.colors, false);
  subjectPanel.drawFrame();
  AskForSubject(screen);
}

// An answer starts with the quoted message, the cursor on the empty row after it: the end
// of the text, since the quote ends with a newline.
void StartWithQuote(ComposeScreen& screen) {
  if (!screen.run.reply || screen.window.setText(screen.run.reply->text.c_str()) != 0) return;
  screen.window.setCursor(screen.window.text().length());
}

void PrintHeaderLines(const ComposeScreen& screen) {
  const MessageRun& run = screen.run;
  PrintMarkup(5, 4, GermanUnlessEnglish(run.language, RecipientLabel));
  if (run.allLines) {
    HostPrintf("%s", GermanUnlessEnglish(run.language, AllLinesValue));
  } else {
    HostPrintf("%s%s%02i", run.recipientName.c_str(), GermanUnlessEnglish(run.language, OnLine),
               run.targetLine);
  }
  PrintMarkup(5, 5, SubjectLabel);
  HostPrintf("%s", screen.subject.c_str());
}

// Writing until the window has handled Esc; every pass also watches the connection.
void WriteUntilEscape(ComposeScreen& screen) {
  if (const char* hint = InSetLanguageOnly(screen.run.language, EscapeHint))
    PrintMarkup(4, screen.statusRow, hint);
  screen.window.placeCursor();
  bool escapeHandled = false;
  while (!escapeHandled) {
    uint16_t key = screen.window.pollKey();
    if (key != 0) screen.window.handleKey(key);
    escapeHandled = key == Key::Escape;
    EndDoorIfCarrierLost();
  }
}

// ---- pages --------------------------------------------------------------------------------

void ShowPage(ComposeScreen& screen, int16_t left, int16_t right, int16_t bottom, const char* const* lines,
              size_t lineCount, const char* lastLine) {
  PanelWindow page(left, 10, right, bottom, "");
  SetUpPanel(page, screen.colors, false);
  page.drawFrame();
  for (size_t i = 0; i < lineCount; ++i) PrintMarkup(left, static_cast<int16_t>(10 + i), lines[i]);
  if (lastLine != nullptr) PrintMarkup(left, static_cast<int16_t>(10 + lineCount), lastLine);
  PrintMarkup(4, screen.statusRow, PressAnyKey);
  ParkCursor(ParkColumn, ParkRow(screen.statusRow));
  // Any key closes the page; it is taken here and never reaches the text.
  HostGetKey();
  // A page whose frame runs below the window lies on the message frame's bottom edge too.
  if (bottom + 1 > MessageWindowBottom) DrawMessageFrame();
  screen.window.redraw();
}

void ShowInformationPage(ComposeScreen& screen) {
  ShowPage(screen, 15, 65, 16, InformationLines, std::size(InformationLines), screen.run.buildStamp.c_str());
}

void ShowHelpPage(ComposeScreen& screen) {
  ShowPage(screen, 12, 68, static_cast<int16_t>(screen.statusRow - 5), HelpLines, std::size(HelpLines),
           nullptr);
}

// ---- ending -------------------------------------------------------------------------------

// 0 when every file was written, -1 otherwise.
int16_t WriteMessage(const ComposeScreen& screen) {
  const MessageRun& run = screen.run;
  const HostDataBlock& data = HostData();
  const char* body = screen.window.getText();
  if (body == nullptr) return -1;
  if (!run.allLines) {
    const std::string bytes = MessageFileBytes(data.user.name, data.lineNumber, screen.subject, body);
    // By name, the message is for the caller the list showed, in that caller's mailbox; to an
    // empty line, or to a name that tells nobody for sure, for whoever is on the line.
    if (run.deliveryByName && run.recipientOnline && MailboxFolderName(run.recipientWholeName))
      return DeliverToMailbox(data.systemDirectory, run.recipientWholeName, bytes) == Delivery::Delivered
                 ? 0
                 : -1;
    return WriteMessageToLine(data.systemDirectory, run.targetLine, bytes);
  }
  std::string subject = screen.subject + ToAllSuffix(run.language);
  return WriteMessageToAllLines(data.systemDirectory, data.config.highestLine,
                                MessageFileBytes(data.user.name, data.lineNumber, subject, body));
}

// The sysop's note of a message that could not be written, with the system's reason.
std::string SaveFailedNote(const MessageRun& run, int error) {
  const std::string directory = HostData().systemDirectory + MessageFolderName;
  const std::string where =
      run.allLines ? "for every line in " + directory
                   : MessageFilePath(HostData().systemDirectory, run.targetLine).value_or(directory);
  return "cannot save the message " + where + ": " + (error != 0 ? std::strerror(error) : "the write failed");
}

// A message that could not be written is said so, and the caller confirms it; the sysop
// learns why.
void SaveMessage(const ComposeScreen& screen) {
  errno = 0;
  if (WriteMessage(screen) != 0) {
    HostTellSysop(SaveFailedNote(screen.run, errno));
    PrintMarkup(4, screen.statusRow, GermanUnlessEnglish(screen.run.language, SaveFailed));
    ParkCursor(ParkColumn, ParkRow(screen.statusRow));
    HostWaitEnter();
  }
  HostSetColor(0x0F);
  WipeScreen();
  HostGotoXY(1, 2);
}

void AbortMessage() {
  HostSetColor(0x0F);
  WipeScreen();
}

// The Esc menu; returns once the message is saved or dropped.
void RunMenu(ComposeScreen& screen) {
  for (;;) {
    WriteUntilEscape(screen);
    PrintMarkup(4, screen.statusRow, MenuLine);
    ParkCursor(ParkColumn, ParkRow(screen.statusRow));
    char menuKey = HostWaitKeys(MenuKeys);
    if (menuKey == 'I') ShowInformationPage(screen);
    if (menuKey == 'H') ShowHelpPage(screen);
    if (menuKey == 'S') return SaveMessage(screen);
    if (menuKey == 'A') return AbortMessage();
  }
}

}  // namespace

// ---- answers -------------------------------------------------------------------------------

namespace {

constexpr size_t SubjectLength = 23;
const char* const QuotePrefix = "> ";
// A quoted row and its prefix fit the window's 61 columns without wrapping.
constexpr size_t QuotedRowLength = 58;
const char* const SenderLineWords = " on Line ";

std::string WithoutLineBreak(const std::string& line) { return line.substr(0, line.find_first_of("\r\n")); }

// The name and line of a sender line "<name> on Line <nn>"; false when it is not one.
bool ReadSenderLine(const std::string& line, std::string& name, int16_t& number) {
  const std::string text = WithoutLineBreak(line);
  const size_t words = text.rfind(SenderLineWords);
  if (words == std::string::npos || words == 0) return false;
  const std::string digits = text.substr(words + std::strlen(SenderLineWords));
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int value = std::stoi(digits);
  if (value < 1 || value > OnlineRecordLimit) return false;
  name = text.substr(0, words);
  number = static_cast<int16_t>(value);
  return true;
}

// Each line of the body as rows of at most QuotedRowLength characters, broken after a blank
// where there is one, each row after the prefix.
std::string QuotedText(const std::string& body) {
  std::string quoted;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    do {
      size_t cut = line.size();
      if (cut > QuotedRowLength) {
        const size_t blank = line.rfind(' ', QuotedRowLength - 1);
        cut = blank == std::string::npos || blank == 0 ? QuotedRowLength : blank + 1;
      }
      quoted += QuotePrefix + line.substr(0, cut) + "\n";
      line.erase(0, cut);
    } while (!line.empty());
    start = end + 1;
  }
  return quoted;
}

}  // namespace

std::optional<ReplyStart> ReplyTo(const MessageParts& message) {
  ReplyStart reply;
  if (!ReadSenderLine(message.sender, reply.recipientName, reply.line)) return std::nullopt;
  reply.subject = ("Re: " + WithoutLineBreak(message.subject)).substr(0, SubjectLength);
  reply.text = QuotedText(message.body);
  return reply;
}

int ComposeAndSend(const MessageRun& run) {
  MessageWindow window(10, 9, 70, 17, "");
  ComposeScreen screen{run, InitWindowColors(), StatusRow(), window, {}};
  BuildComposeScreen(screen);
  TakeSubject(screen);
  PrintHeaderLines(screen);
  StartWithQuote(screen);
  window.redraw();
  RunMenu(screen);
  HostPrintf("%s", "\n");
  return 0;
}
