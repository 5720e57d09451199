// SPDX-License-Identifier: MIT
// A caller's bytes through the remote line's whole input path (telnet, UTF-8 or a CP437 line,
// the key dialect, the backlog), on a socket: the door never has more than the backlog (and
// a held sequence) waiting, every byte it reads decodes to key codes, nothing stays held once
// the hold time is over, and the door's bytes are the same however
// the caller's writes split. The first byte picks the settings and the split, the second whether the
// terminal's name is asked for and how often the rest is sent (so that a few KB of input reach the backlog);
// at most ByteBudget bytes are sent per input.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.hpp"
#include "host/line/remote_line.hpp"
#include "term/key_decoder.hpp"

namespace {

constexpr size_t ByteBudget = 256 * 1024;
constexpr size_t HeldSlack = 64;  // a sequence the rewriter held before the backlog filled

struct Caller {
  int ends[2] = {-1, -1};
  Caller() {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) FuzzFailure("socketpair");
  }
  ~Caller() {
    close(ends[0]);
    close(ends[1]);
  }
  void discardWhatTheDoorSent() const {
    char buffer[4096];
    while (recv(ends[0], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }
};

// What the door reads, taken after each pump; the backlog bound checked on the way.
std::string TakeDoorBytes(RemoteLine& line) {
  std::string bytes;
  for (int16_t byte; (byte = line.takeByte()) >= 0;) bytes.push_back(static_cast<char>(byte));
  if (bytes.size() > RemoteLine::BacklogBytes + HeldSlack) FuzzFailure("backlog over its bound");
  return bytes;
}

// Sends `stream` in writes of `chunk` bytes, `gap` apart; the door's bytes.
std::string Run(const RemoteLine::Settings& settings, const std::string& stream, size_t chunk,
                std::chrono::milliseconds gap) {
  Caller caller;
  RemoteLine::Settings lineSettings = settings;
  lineSettings.inputFd = lineSettings.outputFd = caller.ends[1];
  RemoteLine line(lineSettings);
  std::string door;
  HostTime now{};
  size_t sent = 0;
  while (sent < stream.size()) {
    const long count = send(caller.ends[0], stream.data() + sent, std::min(chunk, stream.size() - sent),
                            MSG_DONTWAIT | MSG_NOSIGNAL);
    if (count > 0) sent += static_cast<size_t>(count);
    line.pump(now);
    door += TakeDoorBytes(line);
    caller.discardWhatTheDoorSent();
    now += gap;
  }
  while (line.pump(now)) door += TakeDoorBytes(line);
  // Each hold ends at its moment (a lone ESC's wait, the wait for the terminal's answer, and
  // what that answer's wait then hands on): a few moments on, nothing may be held any more.
  for (int moment = 0; moment < 4 && line.heldUntil() != Never; ++moment) {
    now = std::max(now, line.heldUntil());
    line.pump(now);
    door += TakeDoorBytes(line);
  }
  if (line.heldUntil() != Never) FuzzFailure("a sequence held after its hold time");
  if (!line.connected()) FuzzFailure("the carrier dropped while the caller is there");
  return door;
}

void ExpectKeyCodes(const std::string& door) {
  KeyDecoder decoder(KeyDecoder::DoorStream());
  for (const char byte : door) decoder.feed(static_cast<uint8_t>(byte));
  decoder.endSequence();
  while (decoder.keyReady())
    if (!IsDeliveredKey(decoder.takeKey())) FuzzFailure("the door read a byte that is no key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace std::chrono_literals;
  if (size < 3) return 0;
  const uint8_t choice = data[0];
  const KeyDialect dialects[] = {KeyDialect::AnsiBbs, KeyDialect::Xterm, KeyDialect::Auto};
  RemoteLine::Settings settings;
  settings.telnet = (choice & 0x01) != 0;
  settings.utf8 = (choice & 0x02) != 0;
  settings.keys = dialects[(choice >> 2) % 3];
  settings.identifyTerminal = (data[1] & 0x80) != 0;
  const size_t chunk = 1 + (choice >> 4) * 37u;
  const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string stream;
  for (int copy = 0; copy <= (data[1] & 0x7F) && stream.size() + body.size() <= ByteBudget; ++copy)
    stream += body;

  // A long stream goes in about 64 writes, so that each input stays quick.
  ExpectKeyCodes(Run(settings, stream, std::max(chunk, stream.size() / 64), 7ms));
  // At one moment the split of the writes changes nothing.
  if (stream.size() <= 8192 && Run(settings, stream, chunk, 0ms) != Run(settings, stream, stream.size(), 0ms))
    FuzzFailure("the door's bytes depend on how the caller's writes split");
  return 0;
}
