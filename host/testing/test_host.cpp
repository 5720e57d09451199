#include "host/testing/test_host.hpp"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "host/process/poll_pacer.hpp"
#include "host/terminal/cp437.hpp"

namespace {

// Thrown to leave the door's code; only run() catches them.
struct TestHostExit {};
struct TestHostScriptExhausted {};

template <typename Event>
struct Timed {
  uint64_t at;  // virtual microseconds
  Event event;
};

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
    if (!queue.empty()) at = std::max(at, queue.back().at);
    queue.push_back({at, event});
    latestEvent = std::max(latestEvent, at);
  }

  template <typename Queue>
  void considerNext(const Queue& queue, uint64_t& next) const {
    for (const auto& entry : queue)
      if (entry.at > clock) {
        next = std::min(next, entry.at);
        return;
      }
  }

  uint64_t nextEventTime() const {
    uint64_t next = UINT64_MAX;
    considerNext(localKeys, next);
    considerNext(remoteBytes, next);
    for (const auto& change : carrierChanges)
      if (change.at > clock) next = std::min(next, change.at);
    return next;
  }

  bool carrier() const {
    bool present = true;
    for (const auto& change : carrierChanges)
      if (change.at <= clock) present = change.event;
    return present;
  }
};

TestHost::TestHost() : state(std::make_unique<Implementation>()), previousHost(HostInstall(&logged)) {}

TestHost::~TestHost() { HostInstall(previousHost); }

// ---- scripting ------------------------------------------------------------------------------

void TestHost::addLocalKey(uint16_t key, uint32_t atMilliseconds) {
  state->add(state->localKeys, key, uint64_t{atMilliseconds} * 1000);
}

void TestHost::addLocalKeys(const std::string& characters, uint32_t atMilliseconds) {
  for (const char character : characters) addLocalKey(static_cast<uint8_t>(character), atMilliseconds);
}

void TestHost::addRemoteBytes(const std::string& bytes, uint32_t atMilliseconds) {
  for (const char byte : bytes)
    state->add(state->remoteBytes, static_cast<uint8_t>(byte), uint64_t{atMilliseconds} * 1000);
}

void TestHost::setCarrier(bool present, uint32_t atMilliseconds) {
  const uint64_t at = uint64_t{atMilliseconds} * 1000;
  state->carrierChanges.push_back({at, present});
  state->latestEvent = std::max(state->latestEvent, at);
}

void TestHost::setProbeAnswers(const HostProbeAnswers& answers) { probes = answers; }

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
      text += Digits[attribute >> 4];
      text += Digits[attribute & 0x0F];
    }
    rows.push_back(text);
  }
  return rows;
}

uint32_t TestHost::now() const { return static_cast<uint32_t>(state->clock / 1000); }
uint64_t TestHost::nowMicroseconds() const { return state->clock; }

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
  if (!state->carrier() || bytes.empty() || bytes.front().at > state->clock) return -1;
  const uint8_t byte = bytes.front().event;
  bytes.pop_front();
  delivered();
  return byte;
}

bool TestHost::carrierPresent() { return state->carrier(); }

uint64_t TestHost::clockMicroseconds() { return state->clock; }

void TestHost::delivered() {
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
  if (state->nextEventTime() != UINT64_MAX) return;
  const uint64_t quietSince = std::max(state->lastDelivery, state->latestEvent);
  if (state->clock > quietSince + IdlePollingLimitMicroseconds) throw TestHostScriptExhausted{};
}

void TestHost::waitForInput(uint64_t timeoutMicroseconds) {
  const uint64_t next = state->nextEventTime();
  if (timeoutMicroseconds == NoTimeout) {
    if (next == UINT64_MAX) throw TestHostScriptExhausted{};
    state->clock = next;
    return;
  }
  state->clock = std::min(next, state->clock + std::max<uint64_t>(timeoutMicroseconds, 1));
}

void TestHost::sleepMilliseconds(uint32_t milliseconds) { state->clock += uint64_t{milliseconds} * 1000; }

void TestHost::endRun() { throw TestHostExit{}; }
