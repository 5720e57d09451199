// SPDX-License-Identifier: MIT
#include "message/receive_and_show.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "message/compose_and_send.hpp"
#include "message/exchange_lock.hpp"
#include "message/mailbox.hpp"
#include "message/message_delivery.hpp"
#include "message/message_screen.hpp"
#include "screen/framed_box.hpp"
#include "screen/language_choice.hpp"
#include "screen/markup_printer.hpp"
#include "screen/screen_effects.hpp"
#include "screen/window_colors.hpp"
#include "term/host.hpp"

namespace {

// ---- texts --------------------------------------------------------------------------------

const LanguageText BrokenMessage = {"ERROR: empty or broken Message !",
                                    "FEHLER: Leere oder beschaedigte Nachricht !"};
const char* const SenderLabel = "~031~From / Node......: ~030~";
const char* const SubjectLabel = "~031~Subject..........: ~030~";
const LanguageText Announcement = {"~031~ Oh, here is a Online Message for you !!  ",
                                   "~031~ Oh, hier ist eine Online Nachricht fuer Sie !!  "};
const LanguageText LeaveHint = {"~031~   Press <ESC> to leave...                   ",
                                "~031~   Mit <ESC> geht's weiter...                   "};
// Beside the leave hint, where the reader may answer with R.
const LanguageText ReplyHint = {"~030~<R>~031~ to reply", "~030~<R>~031~ antworten"};
constexpr int16_t ReplyHintColumn = 55;
// The announcement's added row when more than one message waits: which one this is.
const LanguageText CountLine = {"Message %d of %d", "Nachricht %d von %d"};
constexpr int16_t CountRow = 13;
constexpr int NoticeWidth = 51;

// The notice panel: the word in box characters and an OK button, each row 51 columns.
const char* const NoticeLines[] = {
    "~031~          \xDA\xC4\xC2\xC2\xC4\xBF ~022~\xDA\xBF ~023~\xDA\xC2\xC4\xC4\xBF ~025~\xDA\xBF \xDA\xC4 "
    "~026~\xDA\xC2\xC4\xC4\xBF ~029~\xDA\xC2\xC4\xC4\xBF        ",
    "~031~            \xC3\xB4   ~022~\xC3\xB4 ~023~\xC3\xB4    ~025~\xC3\xC5\xC4\xC1\xBF ~026~\xC3\xC5\xC4  "
    " "
    "~029~\xC3\xC5\xC4\xC2\xD9        ",
    "~031~            \xC0\xD9   ~022~\xC0\xD9 ~023~\xC0\xC1\xC4\xC4\xD9 ~025~\xC0\xD9  \xC0 "
    "~026~\xC0\xC1\xC4\xC4\xD9 "
    "~029~\xC0\xD9 \xC0         ",
    "~031~                                                   ",
    "                      ~025~\xDA\xC4\xC4\xC4\xC4~016~\xBF                       ",
    "                      ~025~\xB3 ~030~OK~016~ \xB3                       ",
    "                      ~025~\xC0~016~\xC4\xC4\xC4\xC4\xD9                       ",
};

const char* const AnnouncementKeys = "\r\x07";  // Enter or Ctrl-G

constexpr int16_t ParkColumn = 79;
constexpr int16_t ParkRow = 24;

// ---- one message on the show screen -----------------------------------------------------

// A header line as the screen shows it, its line break kept: a blank for each carriage
// return or form feed, which the screen would act on (a message file written elsewhere may
// hold them). A header line holds no line feed but the one at its end.
std::string ShownHeaderLine(const std::string& line) {
  std::string shown = line;
  for (char& character : shown) {
    if (character == '\r' || character == '\f') character = ' ';
  }
  return shown;
}

// What one show needs: the message's texts, which of how many it is, and whether R answers.
struct Showing {
  const MessageRun& run;
  const WindowColors& colors;
  int16_t statusRow;
  const MessageParts& message;
  int number;  // 1-based
  int total;
  bool offerReply;
};

void DrawShowScreen(const Showing& showing, MessageWindow& window) {
  OpenScreen(showing.run.scrollMode);
  DrawScreenHeader();
  DrawMessageFrames(showing.colors, showing.statusRow);
  SetUpMessageWindow(window, showing.colors);
  window.redraw();
  PrintMarkup(5, 4, SenderLabel);
  HostPrintf("%s", ShownHeaderLine(showing.message.sender).c_str());
  PrintMarkup(5, 5, SubjectLabel);
  HostPrintf("%s", ShownHeaderLine(showing.message.subject).c_str());
}

// "Message 2 of 3" in the middle of the panel's empty row.
std::string CountMarkup(const Showing& showing) {
  char count[NoticeWidth + 1];
  std::snprintf(count, sizeof count, GermanUnlessEnglish(showing.run.language, CountLine), showing.number,
                showing.total);
  const int length = static_cast<int>(std::strlen(count));
  const int before = (NoticeWidth - length) / 2;
  return "~031~" + std::string(static_cast<size_t>(before), ' ') + count +
         std::string(static_cast<size_t>(NoticeWidth - before - length), ' ');
}

void Announce(const Showing& showing) {
  PanelWindow notice(15, 10, 65, 16, "");
  SetUpPanel(notice, showing.colors, true);
  notice.drawFrame();
  for (size_t i = 0; i < std::size(NoticeLines); ++i)
    PrintMarkup(15, static_cast<int16_t>(10 + i), NoticeLines[i]);
  if (showing.total > 1) PrintMarkup(15, CountRow, CountMarkup(showing).c_str());
  PrintMarkup(4, showing.statusRow, GermanUnlessEnglish(showing.run.language, Announcement));
  ParkCursor(ParkColumn, ParkRow);
  HostWaitKeys(AnnouncementKeys);
}

enum class Ending {
  Read,     // Esc
  Reply,    // R: read, and to be answered
  NotRead,  // the window could not take keys
};

bool IsReplyKey(uint16_t key) { return key == 'R' || key == 'r'; }

// Reading until Esc (or R, where it answers); a lost carrier ends the door here, so the
// message stays for later.
Ending ReadUntilEnd(MessageWindow& window, bool offerReply) {
  for (;;) {
    if (window.isFailed()) return Ending::NotRead;
    const uint16_t key = window.pollKey();
    if (offerReply && IsReplyKey(key)) return Ending::Reply;
    if (key != 0) window.handleKey(key);
    EndDoorIfCarrierLost();
    if (key == Key::Escape) return Ending::Read;
  }
}

// The whole show of one message: screen, announcement, reading.
Ending Show(const Showing& showing, bool loaded) {
  MessageWindow window(10, 9, 70, 17, "");
  if (!loaded || window.loadMessage(showing.message.body, showing.message.body.size()) != 0)
    window.setText(GermanUnlessEnglish(showing.run.language, BrokenMessage));
  DrawShowScreen(showing, window);
  Announce(showing);
  window.redraw();
  PrintMarkup(4, showing.statusRow, GermanUnlessEnglish(showing.run.language, LeaveHint));
  if (showing.offerReply && showing.run.deliveryByName)
    PrintMarkup(ReplyHintColumn, showing.statusRow, GermanUnlessEnglish(showing.run.language, ReplyHint));
  ParkCursor(ParkColumn, ParkRow);
  return ReadUntilEnd(window, showing.offerReply);
}

// ---- where the messages come from -------------------------------------------------------

MessageReader ReaderOf(const MessageRun& run) {
  const HostDataBlock& data = HostData();
  return {data.systemDirectory, data.lineNumber, data.config.highestLine, data.user.wholeName,
          run.deliveryByName};
}

// Everything one call works through, message after message.
struct Reading {
  const MessageRun& run;
  WindowColors colors = InitWindowColors();
  int16_t statusRow = StatusRow();
  MessageReader reader;
  int total = 0;
  int number = 0;
  std::optional<ReplyStart> reply;
};

// Shows one message; true when the next may follow.
bool ShowNext(Reading& reading, const MessageParts& message, bool loaded, Ending& ending) {
  ++reading.number;
  std::optional<ReplyStart> answer;
  if (reading.run.mayReply && loaded) answer = ReplyTo(message);
  const Showing showing{reading.run,       reading.colors, reading.statusRow,
                        message,           reading.number, std::max(reading.total, reading.number),
                        answer.has_value()};
  ending = Show(showing, loaded);
  if (ending == Ending::Reply) reading.reply = std::move(answer);
  return ending == Ending::Read;
}

// The sysop's note of a message file that is there but could not be read whole; the caller
// is shown the error text. EINVAL is how the file reader refuses what is no regular file.
void TellUnreadable(const std::string& path, int error) {
  const std::string cause = error != 0 && error != EINVAL ? std::strerror(error) : "not a plain file";
  HostTellSysop("cannot read the message " + path + ": " + cause + "; the caller is shown it as broken");
}

// The line's message: the own line's, or one of the earlier version's pairs naming this
// caller; by name under the exchange lock, so that the recipient file and the message read
// are one pair. With nothing anywhere the own line's empty show, as a missing file gives.
bool ShowLineMessage(Reading& reading, bool mailboxWaits) {
  std::optional<std::string> ownPath =
      MessageFilePath(reading.reader.systemDirectory, reading.reader.ownLine);
  std::optional<ExchangeLock> lock;
  if (reading.run.deliveryByName && ownPath) lock.emplace(MessageDirectoryOf(*ownPath));
  int line = FindMessageFor(reading.reader);
  if (line == 0 && mailboxWaits) return true;
  if (line == 0) line = reading.reader.ownLine;
  std::optional<std::string> path = MessageFilePath(reading.reader.systemDirectory, line);
  WaitingMessage message;
  errno = 0;
  const bool found = path && message.open(*path) != WaitingMessage::Found::Nothing;
  const int error = errno;
  lock.reset();
  if (found && message.found() != WaitingMessage::Found::Message) TellUnreadable(*path, error);
  const MessageParts parts{message.sender(), message.subject(), message.body()};
  Ending ending = Ending::NotRead;
  const bool next =
      ShowNext(reading, parts, !found || message.found() == WaitingMessage::Found::Message, ending);
  if (ending != Ending::NotRead && message.removeIfShown() == WaitingMessage::Removal::Removed)
    RemoveRecipientOfRemoved(reading.reader.systemDirectory, line);
  return next;
}

void ShowMailbox(Reading& reading) {
  ClaimedMessage message;
  while (message.claimOldest(reading.reader.systemDirectory, reading.reader.callerName)) {
    Ending ending = Ending::NotRead;
    const bool next = ShowNext(reading, SplitMessage(message.bytes()), message.readable(), ending);
    if (ending != Ending::NotRead) message.remove();
    if (!next) return;
  }
}

}  // namespace

std::optional<ReplyStart> ShowWaitingMessage(const MessageRun& run) {
  Reading reading{run, InitWindowColors(), StatusRow(), ReaderOf(run), 0, 0, std::nullopt};
  reading.total = CountMessagesFor(reading.reader);
  const bool mailboxWaits =
      run.deliveryByName && CountMailbox(reading.reader.systemDirectory, reading.reader.callerName) > 0;
  if (ShowLineMessage(reading, mailboxWaits) && run.deliveryByName) ShowMailbox(reading);
  return reading.reply;
}
