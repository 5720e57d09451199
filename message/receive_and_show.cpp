#include "message/receive_and_show.hpp"

#include <optional>
#include <string>

#include "message/exchange_lock.hpp"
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

// ---- loading ------------------------------------------------------------------------------

// Reads the message once; sender, subject and body all come from those bytes. A file that is
// there but cannot be read or loaded shows the error text; a missing one leaves all empty.
void LoadWaitingMessage(WaitingMessage& message, MessageWindow& window, const std::string& path,
                        int16_t language) {
  WaitingMessage::Found found = message.open(path);
  if (found == WaitingMessage::Found::Nothing) return;
  bool loaded = found == WaitingMessage::Found::Message &&
                window.loadMessage(message.body(), message.rawBytes().size()) == 0;
  if (!loaded) window.setText(GermanUnlessEnglish(language, BrokenMessage));
}

// ---- the show screen ----------------------------------------------------------------------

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

void DrawShowScreen(const MessageRun& run, const WindowColors& colors, MessageWindow& window,
                    const WaitingMessage& message, int16_t statusRow) {
  OpenScreen(run.scrollMode);
  DrawScreenHeader();
  DrawMessageFrames(colors, statusRow);
  SetUpMessageWindow(window, colors);
  window.redraw();
  PrintMarkup(5, 4, SenderLabel);
  HostPrintf("%s", ShownHeaderLine(message.sender()).c_str());
  PrintMarkup(5, 5, SubjectLabel);
  HostPrintf("%s", ShownHeaderLine(message.subject()).c_str());
}

void Announce(int16_t language, const WindowColors& colors, int16_t statusRow) {
  PanelWindow notice(15, 10, 65, 16, "");
  SetUpPanel(notice, colors, true);
  notice.drawFrame();
  for (size_t i = 0; i < std::size(NoticeLines); ++i)
    PrintMarkup(15, static_cast<int16_t>(10 + i), NoticeLines[i]);
  PrintMarkup(4, statusRow, GermanUnlessEnglish(language, Announcement));
  ParkCursor(ParkColumn, ParkRow);
  HostWaitKeys(AnnouncementKeys);
}

// Reading until Esc; a lost carrier ends the door here, so the message stays for later.
// False when the window cannot take keys (it failed): the caller has not read the message.
bool ReadUntilEscape(MessageWindow& window) {
  uint16_t key = 0;
  do {
    if (window.isFailed()) return false;
    key = window.pollKey();
    if (key != 0) window.handleKey(key);
    EndDoorIfCarrierLost();
  } while (key != Key::Escape);
  return true;
}

MessageReader ReaderOf(const MessageRun& run) {
  const HostDataBlock& data = HostData();
  return {data.systemDirectory, data.lineNumber, data.config.highestLine, data.user.name, run.deliveryByName};
}

// The line whose message is the caller's, opened: by name under the exchange lock, so that
// the recipient file and the message read are one pair. By line, or when nothing is found,
// the caller's own line.
int LoadMessageFor(const MessageRun& run, WaitingMessage& message, MessageWindow& window) {
  const MessageReader reader = ReaderOf(run);
  std::optional<ExchangeLock> lock;
  std::optional<std::string> ownPath = MessageFilePath(reader.systemDirectory, reader.ownLine);
  if (run.deliveryByName && ownPath) lock.emplace(MessageDirectoryOf(*ownPath));
  int line = FindMessageFor(reader);
  if (line == 0) line = reader.ownLine;
  std::optional<std::string> path = MessageFilePath(reader.systemDirectory, line);
  if (path) LoadWaitingMessage(message, window, *path, run.language);
  return line;
}

}  // namespace

int ShowWaitingMessage(const MessageRun& run) {
  const HostDataBlock& data = HostData();
  int16_t statusRow = StatusRow();
  MessageWindow window(10, 9, 70, 17, "");
  const WindowColors colors = InitWindowColors();
  WaitingMessage message;
  const int line = LoadMessageFor(run, message, window);
  DrawShowScreen(run, colors, window, message, statusRow);
  Announce(run.language, colors, statusRow);
  window.redraw();
  PrintMarkup(4, statusRow, GermanUnlessEnglish(run.language, LeaveHint));
  ParkCursor(ParkColumn, ParkRow);
  if (ReadUntilEscape(window) && message.removeIfShown() == WaitingMessage::Removal::Removed)
    RemoveRecipientOfRemoved(data.systemDirectory, line);
  return 0;
}
