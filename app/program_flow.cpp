// SPDX-License-Identifier: MIT
#include "app/program_flow.hpp"

#include "app/file_paths.hpp"
#include "app/info_screen.hpp"
#include "app/line_prompt.hpp"
#include "app/online_list.hpp"
#include "app/run_state.hpp"
#include "app/settings.hpp"
#include "message/compose_and_send.hpp"
#include "message/message_delivery.hpp"
#include "message/receive_and_show.hpp"
#include "screen/language_choice.hpp"
#include "screen/markup_printer.hpp"
#include "screen/screen_effects.hpp"
#include "term/host.hpp"

namespace {

const LanguageText AccessDenied = {"~012~  ! Write Access denied !", "~012~! Schreib Zugriff verweigert !"};
const LanguageText PressEnter = {"~015~Press Enter to continue....", "~015~ Mit ENTER geht's weiter..... "};
const LanguageText WrongEntry = {"\n\nWrong Entry !! - Press Enter to continue",
                                 "\n\nFalsche Eingabe !! - ENTER fuer Weiter"};

constexpr int16_t RefusalColumn = 27;
constexpr uint16_t InfoKey = Key::CtrlUnderscore;

MessageReader ReaderOf(const Settings& settings) {
  const HostDataBlock& data = HostData();
  return {data.systemDirectory, data.lineNumber, data.config.highestLine, data.user.wholeName,
          settings.deliveryByName};
}

// The messages waiting, then, when the caller answered one with R, the compose screen for
// the answer: to the sender's name by name, to the sender's line otherwise.
void RunShowPath(RunState& run) {
  if (CountMessagesFor(ReaderOf(run.settings)) == 0) HostExit();
  std::optional<ReplyStart> reply = ShowWaitingMessage(MessageRunOf(run));
  if (!reply) return;
  run.targetLine = reply->line;
  run.recipient = {reply->recipientName, "", reply->recipientName, true, reply->recipientName};
  MessageRun answer = MessageRunOf(run);
  answer.reply = std::move(reply);
  ComposeAndSend(answer);
}

// Ends the run with the refusal when the caller's level is below UserLevel; both are
// compared as unsigned 16-bit numbers, so UserLevel -1 admits only level 65535. The texts
// stand on the first and third rows below the prompt's row `row`.
void CheckWriteAccess(const RunState& run, int16_t row) {
  if (MayWrite(run.settings.userLevel)) return;
  PrintMarkup(RefusalColumn, static_cast<int16_t>(row + 1),
              GermanUnlessEnglish(run.settings.language, AccessDenied));
  PrintMarkup(RefusalColumn, static_cast<int16_t>(row + 3),
              GermanUnlessEnglish(run.settings.language, PressEnter));
  ParkCursor(79, 24);
  HostWaitEnter();
  HostExit();
}

// The wrong-entry text three rows below the prompt's row `row` (two line breaks from the
// row below it), then one key; code 31 first shows the info screen.
void AnswerWrongEntry(RunState& run, int16_t row) {
  HostSetColor(0x0C);
  HostGotoXY(1, static_cast<int16_t>(row + 1));
  HostPrintf("%s", GermanUnlessEnglish(run.settings.language, WrongEntry));
  ParkCursor(79, 24);
  if (HostGetKey() == InfoKey) ShowInfo(run, row);
}

// One pass of the menu: the whole screen afresh, the access check, the prompt. Returns
// true when the caller chose a line or all lines.
bool RunMenuPass(RunState& run) {
  DrawMenuHead();
  ListOnlineLines(run.settings.language);
  DrawSeparator();
  const int16_t column = CursorColumn();
  const int16_t row = CursorRow();
  CheckWriteAccess(run, row);
  DrawInstructions(run.settings.language, row);
  const int16_t choice = PromptLineNumber(run.settings.language, column, row);
  // All lines below AllLinesLevel is answered as a wrong entry.
  const bool refusedAllLines = choice == AllLinesChoice && !MayWrite(run.settings.allLinesLevel);
  if (!IsValidLineChoice(choice, HostData().config.highestLine) || refusedAllLines) {
    AnswerWrongEntry(run, row);
    return false;
  }
  if (choice == LeaveChoice) HostExit();
  run.allLines = choice == AllLinesChoice;
  run.targetLine = choice;
  return true;
}

// Passes until a valid choice; a refusal or a leave ends the run inside a pass.
void RunMenuPath(RunState& run) {
  bool chosen = false;
  while (!chosen) chosen = RunMenuPass(run);
  run.recipient = ReadOnlineRecord(run.targetLine);
  ComposeAndSend(MessageRunOf(run));
}

}  // namespace

std::string FormatBuildStamp(const char* date, const char* time) {
  std::string singleBlanked;
  for (const char* character = date; *character != '\0'; ++character) {
    if (*character == ' ' && (singleBlanked.empty() || singleBlanked.back() == ' ')) continue;
    singleBlanked += *character;
  }
  return "        Compiled on " + singleBlanked + ",  " + time + "         ";
}

bool HasShowSwitch(int argumentCount, char** arguments) {
  for (int index = 1; index < argumentCount; ++index) {
    const char* argument = arguments[index];
    if (argument != nullptr && argument[0] == '/' && (argument[1] == 'L' || argument[1] == 'l')) return true;
  }
  return false;
}

bool IsValidLineChoice(int16_t choice, int16_t highestLine) {
  return (choice >= 1 && choice <= highestLine) || choice == LeaveChoice || choice == AllLinesChoice;
}

int WaitingMessageCount() { return CountMessagesFor(ReaderOf(ReadSettings())); }

int VeldrinEntry(int argumentCount, char** arguments) {
  RunState run;
  run.buildStamp = FormatBuildStamp(VELDRIN_BUILD_DATE, VELDRIN_BUILD_TIME);
  const bool showSwitch = HasShowSwitch(argumentCount, arguments);
  run.settings = ReadSettings();
  OpenScreen(run.settings.scrollMode);
  if (showSwitch) {
    RunShowPath(run);
  } else {
    RunMenuPath(run);
  }
  return 0;
}
