/*
 * Runs door code against a scripted keyboard, caller and carrier on a virtual clock, and logs its
 * calls as text. The scripting methods queue timed events; run() then executes the door code,
 * whose calls are logged here and handed on to HostCore, while the poll methods give out the
 * events that are due. The clock moves only when a poll comes up empty, a wait runs or a sleep is
 * asked for. Two private exceptions leave the door code early, and run() turns them into an
 * outcome. Script the events first, run, then read the screen rows and the log.
 */
#include "host/test_host.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "host/cp437.hpp"
#include "host/poll_pacer.hpp"

namespace {

// Thrown to leave the door's code; only run() catches them.
struct TestHostExit {};
// Thrown when the door waits or keeps polling although no scripted event is ahead, so such a run
// ends instead of hanging.
struct TestHostScriptExhausted {};

template <typename Event>
struct Timed {
  uint64_t at;  // virtual microseconds
  Event event;
};

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Text as the call log shows it: printable ASCII as it is, the rest escaped.
std::string Quoted(const char* bytes, size_t length, char quote) {
  std::string text(1, quote);
  for (size_t index = 0; index < length; ++index) {
    // Through uint8_t first: a signed char of 0x80 or more would turn negative, match none of the
    // ranges as meant and print as \xFFFFFFE9 instead of \xE9.
    const auto byte = static_cast<uint8_t>(bytes[index]);
    switch (byte) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\f':
        text += "\\f";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      default:
        // Only the quote in use is escaped, so a double quote inside single quotes stays bare.
        if (byte == static_cast<uint8_t>(quote)) {
          text += '\\';
          text += quote;
        } else if (byte < 0x20 || byte >= 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          text += escaped;
        } else {
          text += static_cast<char>(byte);
        }
    }
  }
  return text + quote;
}

std::string Quoted(const std::string& text) { return Quoted(text.data(), text.size(), '"'); }

}  // namespace

struct TestHost::Implementation {
  std::deque<Timed<uint16_t>> localKeys;
  std::deque<Timed<uint8_t>> remoteBytes;
  std::vector<Timed<bool>> carrierChanges;
  uint64_t clock = 0;
  uint64_t lastDelivery = 0;       // when a poll last found something
  uint64_t latestEvent = 0;        // the time of the last scripted event
  std::optional<PollPacer> pacer;  // empty polls paced as the real host paces them

  // Events of one source keep their order: none becomes visible before the one ahead of it.
  template <typename Event>
  void add(std::deque<Timed<Event>>& queue, Event event, uint64_t at) {
    // A key scripted for 200 ms behind one for 500 ms is moved to 500 ms. The queue thus stays
    // sorted by time, which considerNext and the polls rely on when they stop at the first entry
    // that fits.
    if (!queue.empty()) at = std::max(at, queue.back().at);
    queue.push_back({at, event});
    latestEvent = std::max(latestEvent, at);
  }

  // Skips entries that are already due but unread; as the queue is sorted, the first one after the
  // clock is its earliest future entry.
  template <typename Queue>
  void considerNext(const Queue& queue, uint64_t& next) const {
    for (const auto& entry : queue)
      if (entry.at > clock) {
        next = std::min(next, entry.at);
        return;
      }
  }

  // The earliest event strictly after the clock, or UINT64_MAX when none is ahead. Carrier changes
  // are not sorted on entry, so every one of them is compared.
  uint64_t nextEventTime() const {
    uint64_t next = UINT64_MAX;
    considerNext(localKeys, next);
    considerNext(remoteBytes, next);
    for (const auto& change : carrierChanges)
      if (change.at > clock) next = std::min(next, change.at);
    return next;
  }

  // The carrier counts as up until a change falls due. Changes stay in the list after they take
  // effect, because the state is worked out anew from them on each call.
  bool carrier() const {
    bool present = true;
    for (const auto& change : carrierChanges)
      if (change.at <= clock) present = change.event;
    return present;
  }
};

// Takes over as the installed host and keeps the one it replaced; the destructor puts that one
// back, so nested test hosts must be destroyed in reverse order.
TestHost::TestHost() : state(std::make_unique<Implementation>()), previousHost(HostInstall(this)) {}

TestHost::~TestHost() { HostInstall(previousHost); }

// ---- scripting ------------------------------------------------------------------------------

void TestHost::addLocalKey(uint16_t key, uint32_t atMilliseconds) {
  // Widened before multiplying: 5,000,000 ms is 5,000,000,000 microseconds, which would overflow
  // 32 bits.
  state->add(state->localKeys, key, uint64_t{atMilliseconds} * 1000);
}

void TestHost::addLocalKeys(const std::string& characters, uint32_t atMilliseconds) {
  // The cast keeps a byte such as 0xE9 from being sign-extended to the key 0xFFE9. All characters
  // share one time and are read in string order.
  for (const char character : characters) addLocalKey(static_cast<uint8_t>(character), atMilliseconds);
}

void TestHost::addRemoteBytes(const std::string& bytes, uint32_t atMilliseconds) {
  for (const char byte : bytes)
    state->add(state->remoteBytes, static_cast<uint8_t>(byte), uint64_t{atMilliseconds} * 1000);
}

void TestHost::setCarrier(bool present, uint32_t atMilliseconds) {
  const uint64_t at = uint64_t{atMilliseconds} * 1000;
  state->carrierChanges.push_back({at, present});
  // A carrier change also pushes back the point from which emptyPoll measures silence.
  state->latestEvent = std::max(state->latestEvent, at);
}

void TestHost::setProbeAnswers(const HostProbeAnswers& answers) { probes = answers; }

// The outcome stays Returned unless one of the two private exceptions arrives; any other exception
// passes on to the caller.
TestHost::Outcome TestHost::run(const std::function<void()>& doorCode) {
  Outcome outcome = Outcome::Returned;
  try {
    doorCode();
  } catch (const TestHostExit&) {
    outcome = Outcome::Exited;
  } catch (const TestHostScriptExhausted&) {
    outcome = Outcome::ScriptExhausted;
  }
  // The attached terminals end with what the screen shows, however the run ended.
  flushTerminals();
  return outcome;
}

// ---- inspection -----------------------------------------------------------------------------

std::string TestHost::textRow(int row) const {
  // The row holds raw CP437 bytes, one per cell, so column n is at index n - 1; this does not hold
  // for the UTF-8 rows, where a glyph may take several bytes.
  std::string text;
  for (int column = 1; column <= ScreenModel::Columns; ++column)
    text += static_cast<char>(screen().cell(column, row).character);
  return text;
}

std::vector<std::string> TestHost::textRows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenModel::Rows; ++row) rows.push_back(textRow(row));
  return rows;
}

std::vector<std::string> TestHost::textRowsUtf8() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    std::string text;
    for (int column = 1; column <= ScreenModel::Columns; ++column)
      AppendUtf8(text, screen().cell(column, row).character);
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> TestHost::attributeRows(const std::map<uint8_t, char>& legend) const {
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    std::string text;
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      const auto found = legend.find(screen().cell(column, row).attribute);
      // An attribute missing from the legend shows as '?', so the row keeps one character per
      // cell.
      text += found != legend.end() ? found->second : '?';
    }
    rows.push_back(text);
  }
  return rows;
}

std::vector<std::string> TestHost::attributeRowsHex() const {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::vector<std::string> rows;
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    std::string text;
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      const uint8_t attribute = screen().cell(column, row).attribute;
      // Two digits per cell, high half first: 0x1F gives "1F", and a row is 160 characters long.
      text += Digits[attribute >> 4];
      text += Digits[attribute & 0x0F];
    }
    rows.push_back(text);
  }
  return rows;
}

// Whole milliseconds, rounded down: 1,999 microseconds read as 1.
uint32_t TestHost::now() const { return static_cast<uint32_t>(state->clock / 1000); }
uint64_t TestHost::nowMicroseconds() const { return state->clock; }

// ---- Host, logged ---------------------------------------------------------------------------

void TestHost::print(const char* bytes, int length) {
  // Output calls are logged before they run, calls with a result after it is known. A negative
  // length is logged as empty text but handed on unchanged.
  log.push_back("HostPrintf(" + Quoted(bytes, static_cast<size_t>(std::max(length, 0)), '"') + ")");
  HostCore::print(bytes, length);
}

void TestHost::putChar(int character) {
  log.push_back("HostPutChar(" + Hex(static_cast<unsigned>(character) & 0xFF, 2) + ")");
  HostCore::putChar(character);
}

void TestHost::gotoXY(int16_t column, int16_t row) {
  log.push_back("HostGotoXY(" + std::to_string(column) + "," + std::to_string(row) + ")");
  HostCore::gotoXY(column, row);
}

void TestHost::setColor(uint8_t attribute) {
  log.push_back("HostSetColor(" + Hex(attribute, 2) + ")");
  HostCore::setColor(attribute);
}

void TestHost::clearToEndOfLine() {
  log.push_back("HostClrEol()");
  HostCore::clearToEndOfLine();
}

uint16_t TestHost::getKey() {
  // If the script runs out during this call, the exception skips the log line, so the log shows
  // only keys that were really returned.
  const uint16_t key = HostCore::getKey();
  log.push_back("HostGetKey()=" + Hex(key, 4));
  return key;
}

void TestHost::waitEnter() {
  HostCore::waitEnter();
  log.push_back("HostWaitEnter()");
}

char TestHost::waitKeys(const char* keys) {
  const std::string listed = keys != nullptr ? keys : "";
  const char key = HostCore::waitKeys(keys);
  log.push_back("HostWaitKeys(" + Quoted(listed) + ")=" + Quoted(&key, 1, '\''));
  return key;
}

void TestHost::input(char* buffer, int16_t maximum, int16_t mode) {
  HostCore::input(buffer, maximum, mode);
  log.push_back("HostInput(" + std::to_string(maximum) + "," + std::to_string(mode) +
                ")=" + Quoted(buffer != nullptr && maximum >= 0 ? buffer : ""));
}

void TestHost::delay(uint32_t milliseconds) {
  log.push_back("HostDelay(" + std::to_string(milliseconds) + ")");
  HostCore::delay(milliseconds);
}

bool TestHost::localKeyWaiting() {
  const bool waiting = HostCore::localKeyWaiting();
  // Only a waiting key is logged; a loop polling an idle keyboard would otherwise flood the log.
  // The remote read and the carrier check below likewise log only the notable answer.
  if (waiting) log.push_back("HostKeyboardStatus()=1");
  return waiting;
}

int16_t TestHost::localGetKey() {
  const int16_t key = HostCore::localGetKey();
  log.push_back("HostLocalGetKey()=" + Hex(static_cast<unsigned>(key) & 0xFF, 2));
  return key;
}

int16_t TestHost::remoteGetChar() {
  const int16_t byte = HostCore::remoteGetChar();
  if (byte >= 0) log.push_back("HostRemoteGetChar()=" + Hex(static_cast<unsigned>(byte), 2));
  return byte;
}

void TestHost::remotePutBack(uint8_t byte) {
  log.push_back("HostRemotePutBack(" + Hex(byte, 2) + ")");
  HostCore::remotePutBack(byte);
}

bool TestHost::carrierDetect() {
  const bool present = HostCore::carrierDetect();
  if (!present) log.push_back("HostCarrierDetect()=0");
  return present;
}

void TestHost::cursorPosition(uint8_t& row, uint8_t& column) {
  HostCore::cursorPosition(row, column);
  // Row comes first here, while HostGotoXY logs the column first.
  log.push_back("HostBiosCursorPosition()=" + std::to_string(row) + "," + std::to_string(column));
}

HostProbeAnswers TestHost::probeAnswers() {
  log.push_back("HostProbe()");
  return probes;
}

void TestHost::readIniValue(const char* file, const char* key, char* buffer, int16_t maximum) {
  HostCore::readIniValue(file, key, buffer, maximum);
  log.push_back("HostReadIniValue(" + Quoted(file != nullptr ? file : "") + "," +
                Quoted(key != nullptr ? key : "") +
                ")=" + Quoted(buffer != nullptr && maximum >= 0 ? buffer : ""));
}

void TestHost::exitDoor() {
  // Logged first, because a call that leaves by an exception would never reach a line after it.
  log.push_back("HostExit()");
  HostCore::exitDoor();
}

// ---- the scripted sources and the virtual clock -------------------------------------------

uint16_t TestHost::pollLocalKey() {
  auto& keys = state->localKeys;
  // Only the front needs checking, since add() lets no entry fall due before the one ahead of it.
  if (keys.empty() || keys.front().at > state->clock) return Key::None;
  const uint16_t key = keys.front().event;
  keys.pop_front();
  delivered();
  return key;
}

int16_t TestHost::pollRemoteByte() {
  auto& bytes = state->remoteBytes;
  // While the carrier is down, due bytes stay queued rather than being dropped, and can be read if
  // it returns. The wide return type keeps the byte 0xFF (255) apart from -1, no byte.
  if (!state->carrier() || bytes.empty() || bytes.front().at > state->clock) return -1;
  const uint8_t byte = bytes.front().event;
  bytes.pop_front();
  delivered();
  return byte;
}

bool TestHost::carrierPresent() { return state->carrier(); }

uint64_t TestHost::clockMicroseconds() { return state->clock; }

void TestHost::delivered() {
  // Restarts the silence measured by emptyPoll, and tells the pacer, if there is one, that polling
  // has paid off.
  state->lastDelivery = state->clock;
  if (state->pacer) state->pacer->inputArrived();
}

void TestHost::pacePolls() { state->pacer.emplace(); }

// Polling that finds nothing for long after the script's last event can never end.
void TestHost::emptyPoll() {
  if (state->pacer) {
    waitForInput(state->pacer->nextEmptyWait());
  } else {
    state->clock += EmptyPollMicroseconds;
  }
  // While an event is ahead there is no limit. One that is due but unread does not count as ahead,
  // so a door that polls only the remote side still ends with local keys left over.
  if (state->nextEventTime() != UINT64_MAX) return;
  // The later of the two counts, since an event may be read long after it fell due.
  const uint64_t quietSince = std::max(state->lastDelivery, state->latestEvent);
  if (state->clock > quietSince + IdlePollingLimitMicroseconds) throw TestHostScriptExhausted{};
}

void TestHost::waitForInput(uint64_t timeoutMicroseconds) {
  const uint64_t next = state->nextEventTime();
  if (timeoutMicroseconds == NoTimeout) {
    // With nothing ahead, an endless wait could never finish.
    if (next == UINT64_MAX) throw TestHostScriptExhausted{};
    state->clock = next;
    return;
  }
  // Stops at the next event or the timeout, whichever is earlier: at 5,000 with an event at 5,200,
  // a timeout of 1,000 ends at 5,200 and one of 100 at 5,100. A timeout of 0 still moves the clock
  // by 1, so repeated zero waits make progress.
  state->clock = std::min(next, state->clock + std::max<uint64_t>(timeoutMicroseconds, 1));
}

// Jumps over events without delivering them; they are due afterwards and wait in their queues.
void TestHost::sleepMilliseconds(uint32_t milliseconds) { state->clock += uint64_t{milliseconds} * 1000; }

// Unwinds the door's code up to run(), running destructors on the way, so it must be called from
// within run().
void TestHost::endRun() { throw TestHostExit{}; }
