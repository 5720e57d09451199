// SPDX-License-Identifier: MIT
#include "host/testing/test_host.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "host/terminal/cp437.hpp"

namespace {

// Thrown to leave the door's code; only run() catches them.
struct TestHostExit {};
// Thrown by sleepUntil() and emptyPoll() once the script can give nothing more. Like TestHostExit
// it has no base class, so a handler for std::exception in door code does not stop it, but a catch
// (...) would.
struct TestHostScriptExhausted {};

template <typename Event>
struct Timed {
  HostTime at;
  Event event;
};

HostTime At(uint32_t milliseconds) { return HostTime(std::chrono::milliseconds(milliseconds)); }

}  // namespace

// Both queues are filled through add(), which keeps them sorted by time, so a poll need only look
// at the front. Polls remove what they deliver, while carrier changes stay in their list and are
// evaluated against the clock each time.
struct TestHost::Implementation {
  std::deque<Timed<uint16_t>> localKeys;
  std::deque<Timed<uint8_t>> remoteBytes;
  std::vector<Timed<bool>> carrierChanges;
  HostTime clock{};
  HostTime lastDelivery{};       // when a poll last found something
  HostTime latestEvent{};        // the time of the last scripted event
  bool likeTheRealHost = false;  // empty polls sleep until something is due
  bool escapeAlone = false;      // the byte delivered last was an ESC with none due behind it
  std::vector<uint64_t> wakes;

  // Events of one source keep their order: none becomes visible before the one ahead of it.
  template <typename Event>
  void add(std::deque<Timed<Event>>& queue, Event event, HostTime at) {
    // An event scripted earlier than the one ahead of it is moved back to that one's time: a key
    // at 500 ms followed by one at 200 ms gives two keys at 500 ms.
    if (!queue.empty()) at = std::max(at, queue.back().at);
    queue.push_back({at, event});
    latestEvent = std::max(latestEvent, at);
  }

  template <typename Queue>
  void considerNext(const Queue& queue, HostTime& next) const {
    // Entries already due but not yet taken, such as bytes held back by a lost carrier, are passed
    // over. As the queue is sorted, the first later entry is the earliest one.
    for (const auto& entry : queue)
      if (entry.at > clock) {
        next = std::min(next, entry.at);
        return;
      }
  }

  HostTime nextEventTime() const {
    HostTime next = Never;
    considerNext(localKeys, next);
    considerNext(remoteBytes, next);
    // This list is not sorted by add(), so it is searched to the end for the earliest future
    // change.
    for (const auto& change : carrierChanges)
      if (change.at > clock) next = std::min(next, change.at);
    return next;
  }

  bool carrier() const {
    bool present = true;
    // The last due entry in scripting order decides, so changes are to be scripted in order of
    // time.
    for (const auto& change : carrierChanges)
      if (change.at <= clock) present = change.event;
    return present;
  }

  // A key or a byte a poll would find now.
  bool inputVisible() const {
    return (!localKeys.empty() && localKeys.front().at <= clock) ||
           (carrier() && !remoteBytes.empty() && remoteBytes.front().at <= clock);
  }

  // A wait that sleeps until the next event or `until`, and not at all while input waits;
  // one that would sleep for ever with no event left can never end.
  void sleepUntil(HostTime until) {
    if (inputVisible()) return;
    const HostTime next = std::min(nextEventTime(), until);
    // Reached only when no event lies ahead and the caller gave no limit either; with a finite
    // `until` the wait ends there instead.
    if (next == Never) throw TestHostScriptExhausted{};
    // A limit already reached neither moves the clock back nor counts as a wake.
    if (next <= clock) return;
    clock = next;
    wakes.push_back(static_cast<uint64_t>(clock.time_since_epoch().count()));
  }
};

// `logged` is declared before previousHost, so it is already constructed when this initializer
// installs it.
TestHost::TestHost() : state(std::make_unique<Implementation>()), previousHost(HostInstall(&logged)) {}

// Runs before the members are destroyed, so the active host never points to a destroyed `logged`.
// Nested test hosts must go in reverse order of construction.
TestHost::~TestHost() { HostInstall(previousHost); }

// ---- scripting ------------------------------------------------------------------------------

void TestHost::addLocalKey(uint16_t key, uint32_t atMilliseconds) {
  state->add(state->localKeys, key, At(atMilliseconds));
}

void TestHost::addLocalKeys(const std::string& characters, uint32_t atMilliseconds) {
  // Without the cast, a signed char such as 0xE1 would widen to the key 0xFFE1.
  for (const char character : characters) addLocalKey(static_cast<uint8_t>(character), atMilliseconds);
}

void TestHost::addRemoteBytes(const std::string& bytes, uint32_t atMilliseconds) {
  for (const char byte : bytes)
    state->add(state->remoteBytes, static_cast<uint8_t>(byte), At(atMilliseconds));
}

void TestHost::setCarrier(bool present, uint32_t atMilliseconds) {
  const HostTime at = At(atMilliseconds);
  state->carrierChanges.push_back({at, present});
  // Changes bypass add(), so the time from which emptyPoll() counts idling is kept up to date
  // here.
  state->latestEvent = std::max(state->latestEvent, at);
}

void TestHost::setProbeAnswers(const HostProbeAnswers& answers) { probes = answers; }

// Any other exception passes through to the test, and the terminals are then not flushed. Clock,
// queues and wakes are not reset, so a second run goes on where the first stopped.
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
      // High digit first: attribute 0x1F becomes "1F".
      text += Digits[attribute >> 4];
      text += Digits[attribute & 0x0F];
    }
    rows.push_back(text);
  }
  return rows;
}

uint32_t TestHost::now() const {
  // Part milliseconds are cut off: 1999 µs reads as 1.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(state->clock.time_since_epoch()).count());
}
uint64_t TestHost::nowMicroseconds() const {
  return static_cast<uint64_t>(state->clock.time_since_epoch().count());
}
const std::vector<uint64_t>& TestHost::wakes() const { return state->wakes; }

HostProbeAnswers TestHost::probeAnswers() { return probes; }

// ---- the scripted sources and the virtual clock -------------------------------------------

uint16_t TestHost::pollLocalKey() {
  auto& keys = state->localKeys;
  if (keys.empty() || keys.front().at > state->clock) return Key::None;
  const uint16_t key = keys.front().event;
  keys.pop_front();
  delivered();
  return key;
}

int16_t TestHost::pollRemoteByte() {
  auto& bytes = state->remoteBytes;
  // Cleared before the early return, so the flag describes the latest poll only, even one that
  // finds nothing.
  state->escapeAlone = false;
  // Without a carrier the bytes stay queued, and can be read if a later change restores it.
  if (!state->carrier() || bytes.empty() || bytes.front().at > state->clock) return -1;
  const uint8_t byte = bytes.front().event;
  bytes.pop_front();
  // The byte is already popped, so front() is its follower. ESC and "[" both at 0 ms are not a
  // lone ESC; with "[" at 50 ms, a read at 0 ms gives one.
  state->escapeAlone = byte == 0x1B && (bytes.empty() || bytes.front().at > state->clock);
  delivered();
  // The unsigned byte widens to 0..255, so 0xFF arrives as 255 and cannot be taken for the -1 of
  // an empty poll.
  return byte;
}

bool TestHost::carrierPresent() { return state->carrier(); }

bool TestHost::loneEscapeHandedOn() { return state->escapeAlone; }

HostTime TestHost::currentTime() { return state->clock; }

void TestHost::delivered() { state->lastDelivery = state->clock; }

void TestHost::waitLikeTheRealHost() { state->likeTheRealHost = true; }

// Polling that finds nothing for long after the script's last event can never end.
void TestHost::emptyPoll(HostTime until) {
  if (state->likeTheRealHost) {
    state->sleepUntil(until);
    return;
  }
  // The clock moves even while events lie ahead; this is how a polling door reaches them.
  state->clock += EmptyPollTime;
  if (state->nextEventTime() != Never) return;
  // Counting starts at the later of the two: with the last event at 2 s and its key taken at 3 s,
  // the first empty poll to pass 13 s ends the run.
  const HostTime quietSince = std::max(state->lastDelivery, state->latestEvent);
  if (state->clock > quietSince + IdlePollingLimit) throw TestHostScriptExhausted{};
}

void TestHost::waitForInput(HostTime until) { state->sleepUntil(until); }

// Runs its full length whatever falls due meanwhile; it adds no wake and never ends the run.
void TestHost::sleepFor(std::chrono::milliseconds duration) { state->clock += duration; }

// Unwinds the door's stack up to run(), so destructors of its local objects still execute.
void TestHost::endRun() { throw TestHostExit{}; }
