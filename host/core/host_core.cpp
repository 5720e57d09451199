// SPDX-License-Identifier: MIT
#include "host/core/host_core.hpp"

#include <algorithm>
#include <cstdlib>

#include "host/bbs/ini_reader.hpp"

namespace {

// Carries out the door's services on a shared screen model and on the key and byte sources a
// subclass supplies. Output only changes the model; terminals see it at the next flush, which the
// waits, polls, delay and exit make first. The host's own waits go through waitForKey, which
// decodes remote bytes into keys, while the door's polls take local keys and raw remote bytes.
// Both paths share the lookahead key, the byte put back and the run limits, so a key seen or a
// byte returned on one is still there for the other.
constexpr int16_t DigitsOnlyMode = 3;
constexpr int16_t EscapeByte = 0x1B;

bool IsPrintable(uint16_t key) { return (key >= 0x20 && key <= 0x7E) || (key >= 0x80 && key <= 0xFE); }

// What the line input of a mode lets into the buffer; controls never.
bool AcceptedInMode(uint16_t key, int16_t mode) {
  if (mode == DigitsOnlyMode) return key >= '0' && key <= '9';
  return IsPrintable(key);
}

// Changes ASCII letters only; CP437 letters above 0x7F compare as they are.
char LowerLetter(char character) {
  return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

}  // namespace

HostCore::HostCore() = default;

void HostCore::attachTerminal(std::function<void(const ScreenModel&)> flush) {
  terminals.push_back(std::move(flush));
}

void HostCore::flushTerminals() {
  for (const auto& flush : terminals) flush(model);
}

// ---- output -----------------------------------------------------------------------------

void HostCore::print(const char* bytes, int length) { model.write(bytes, length); }
void HostCore::putChar(int character) { model.putByte(static_cast<uint8_t>(character)); }
void HostCore::gotoXY(int16_t column, int16_t row) { model.gotoXY(column, row); }
void HostCore::setColor(uint8_t attribute) { model.setAttribute(attribute); }
void HostCore::clearToEndOfLine() { model.clearToEndOfLine(); }

void HostCore::cursorPosition(uint8_t& row, uint8_t& column) {
  // The model counts from 1 and the door from 0: the top left corner is given as 0, 0.
  row = static_cast<uint8_t>(model.cursorRow() - 1);
  column = static_cast<uint8_t>(model.cursorColumn() - 1);
}

void HostCore::readIniValue(const char* file, const char* key, char* buffer, int16_t maximum) {
  iniFiles->readValue(file, key, buffer, maximum);
}

// ---- the host's own waits -----------------------------------------------------------------

uint16_t HostCore::getKey() { return waitForKey(); }

void HostCore::waitEnter() {
  while (waitForKey() != Key::Enter) {
  }
}

// Returns the character as `keys` spells it: with "YN", a typed y gives 'Y'. With a null or empty
// list no key matches, and only the end of the run leaves the loop.
char HostCore::waitKeys(const char* keys) {
  const std::string_view listed = keys != nullptr ? keys : "";
  for (;;) {
    const uint16_t key = waitForKey();
    // An extended key would lose its high byte in the cast to char and might then match a listed
    // character.
    if (key > 0xFF) continue;
    const char typed = LowerLetter(static_cast<char>(key));
    for (const char candidate : listed)
      if (LowerLetter(candidate) == typed) return candidate;
  }
}

// `maximum` does not count the NUL, so the buffer needs maximum + 1 bytes. With a maximum of 2,
// typing abc and Enter leaves "ab". The text is terminated after each change, so it is a valid
// string even if the run ends during the wait.
void HostCore::input(char* buffer, int16_t maximum, int16_t mode) {
  if (buffer == nullptr || maximum < 0) return;
  int16_t length = 0;
  buffer[0] = '\0';
  for (;;) {
    const uint16_t key = waitForKey();
    if (key == Key::Enter) return;
    if (key == Key::Backspace && length > 0) {
      buffer[--length] = '\0';
      eraseLastInputCharacter();
    } else if (AcceptedInMode(key, mode) && length < maximum) {
      buffer[length++] = static_cast<char>(key);
      buffer[length] = '\0';
      model.putByte(static_cast<uint8_t>(key));
    }
  }
}

// Blanks the character that the line input wrote last and puts the cursor there.
void HostCore::eraseLastInputCharacter() {
  int column = model.cursorColumn();
  int row = model.cursorRow();
  // With a wrap pending, the cursor still stands on the character just written in the last column.
  // Otherwise that character is one cell back, which from column 1 is the last column of the row
  // above.
  if (!model.wrapPending()) {
    if (column > 1) {
      --column;
    } else {
      column = ScreenModel::Columns;
      --row;
    }
  }
  model.gotoXY(column, row);
  model.putByte(' ');
  // Writing the blank moved the cursor on, so it is put back.
  model.gotoXY(column, row);
}

uint16_t HostCore::waitForKey() {
  readingAfterLoneEscape = false;
  flushTerminals();
  for (;;) {
    // Checked before any key is taken, so keys still held are not acted on once the caller is
    // gone.
    if (carrierLost()) {
      flushTerminals();
      endRun();
    }
    keepRunLimits();
    if (const uint16_t key = takeKey(); key != Key::None) {
      limits.noteInput(currentTime());
      return key;
    }
    // Sleeps no longer than the next due moment, so that limits are checked and an unfinished
    // sequence is ended without new input.
    waitForInput(nextDueMoment());
  }
}

void HostCore::startRunLimits(std::optional<std::chrono::seconds> timeLeft,
                              std::chrono::microseconds idleTime, int language) {
  // Both limits count from this call. currentTime is pure virtual here, so a constructor of this
  // class must not call this.
  limits = RunLimits(currentTime(), timeLeft, idleTime);
  noticeLanguage = language;
}

// At every poll and wait: the end when it is due, else the notice shown or taken away.
void HostCore::keepRunLimits() {
  switch (limits.check(currentTime())) {
    case RunLimits::Step::Nothing:
      return;
    case RunLimits::Step::End:
      flushTerminals();
      endRun();
      return;
    case RunLimits::Step::NoticeTimeUp:
      // The position follows screenLines, 22 for 25 lines, and is worked out each time because a
      // subclass may change the line count during the run.
      notice.show(model, dataBlock.user.screenLines - 3, TimeUpNotice(noticeLanguage));
      break;
    case RunLimits::Step::NoticeIdle:
      notice.show(model, dataBlock.user.screenLines - 3, IdleNotice(noticeLanguage));
      break;
    case RunLimits::Step::WithdrawNotice:
      notice.withdraw(model);
      break;
  }
  flushTerminals();
}

// The next moment at which the host has something to do without any input: the run's next
// limit, or the end of a sequence the host's own waits are decoding.
HostTime HostCore::nextDueMoment() { return std::min(limits.nextCheck(), HostTime(remoteKeys.deadline())); }

// A remote indicator of 0 marks a local login, which has no carrier to lose.
bool HostCore::carrierLost() { return dataBlock.remoteIndicator != 0 && !carrierPresent(); }

uint16_t HostCore::takeKey() {
  if (const uint16_t key = takeLocalKey(); key != Key::None) return key;
  return takeRemoteKey();
}

uint16_t HostCore::takeLocalKey() {
  // The key that localKeyWaiting saw comes before a new poll, which keeps keys in typing order.
  const uint16_t key = localLookahead != Key::None ? localLookahead : pollLocalKey();
  localLookahead = Key::None;
  return key;
}

// Reads remote bytes only until a key is complete, so that what follows stays on the line
// for the door.
uint16_t HostCore::takeRemoteKey() {
  while (!remoteKeys.keyReady()) {
    const int16_t byte = nextRemoteByte();
    if (byte < 0) break;
    remoteKeys.feed(static_cast<uint8_t>(byte), currentTime().time_since_epoch());
  }
  // Tells the decoder the time even when no byte came, so that a lone ESC can become a key once
  // its wait is over.
  remoteKeys.advance(currentTime().time_since_epoch());
  return remoteKeys.takeKey();
}

// ---- polled sources -------------------------------------------------------------------------

bool HostCore::localKeyWaiting() {
  readingAfterLoneEscape = false;
  keepRunLimits();
  flushTerminals();
  if (pendingScanCode >= 0 || localLookahead != Key::None) return true;
  // Polling removes the key from its source, so it is kept here for the next read.
  localLookahead = pollLocalKey();
  if (localLookahead != Key::None) {
    limits.noteInput(currentTime());
    return true;
  }
  // Waits here so that a door polling in a loop does not spin; input that arrives meanwhile is
  // reported by the next poll.
  emptyPoll(nextDueMoment());
  return false;
}

int16_t HostCore::localGetKey() {
  readingAfterLoneEscape = false;
  flushTerminals();
  if (pendingScanCode >= 0) {
    const int16_t scanCode = pendingScanCode;
    pendingScanCode = -1;
    return scanCode;
  }
  uint16_t key = takeLocalKey();
  while (key == Key::None) {
    keepRunLimits();
    waitForInput(nextDueMoment());
    key = pollLocalKey();
  }
  limits.noteInput(currentTime());
  // An extended key takes two calls: 0x4800 returns 0 now and 0x48 on the next call, from
  // pendingScanCode.
  if (key <= 0xFF) return static_cast<int16_t>(key);
  pendingScanCode = static_cast<int16_t>(key >> 8);
  return 0;
}

int16_t HostCore::nextRemoteByte() {
  // Tested with >= 0 because a NUL byte may be put back too; -1 marks the slot empty.
  const int16_t byte = putBack >= 0 ? putBack : pollRemoteByte();
  putBack = -1;
  return byte;
}

int16_t HostCore::remoteGetChar() {
  keepRunLimits();
  flushTerminals();
  int16_t byte = nextRemoteByte();
  // The LF or NUL a telnet client sends after the CR that ended one of the host's waits.
  if (byte >= 0 && remoteKeys.carriageReturnTail()) {
    // Forgotten at the first byte, so at most one is dropped: after the CR, LF then A gives A, and
    // a second LF would reach the door.
    remoteKeys.forgetCarriageReturn();
    if (byte == '\n' || byte == 0) byte = nextRemoteByte();
  }
  if (byte < 0) {
    // Passing the current time as the limit makes the poll return at once after a lone ESC.
    emptyPoll(readingAfterLoneEscape ? currentTime() : nextDueMoment());
  } else {
    limits.noteInput(currentTime());
    readingAfterLoneEscape = byte == EscapeByte && loneEscapeHandedOn();
  }
  return byte;
}

// There is one slot: a second byte put back before a read replaces the first.
void HostCore::remotePutBack(uint8_t byte) { putBack = byte; }

bool HostCore::carrierDetect() {
  readingAfterLoneEscape = false;
  keepRunLimits();
  flushTerminals();
  // Only reports the carrier; unlike waitForKey, it leaves the door to act on a loss.
  return carrierPresent();
}

void HostCore::delay(uint32_t milliseconds) {
  readingAfterLoneEscape = false;
  flushTerminals();
  // The run limits are not checked here; one that falls due meanwhile is handled at the next wait
  // or poll.
  sleepFor(std::chrono::milliseconds(milliseconds));
}

void HostCore::exitDoor() {
  // endRun expects flushed terminals, so the door's last output must go out first.
  flushTerminals();
  endRun();
  std::abort();  // a host whose endRun returned broke its contract
}
