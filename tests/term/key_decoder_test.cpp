// SPDX-License-Identifier: MIT
#include "term/key_decoder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "term/host.hpp"
#include "term/key_sequences.hpp"

namespace {

using Keys = std::vector<uint16_t>;

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Feeds all bytes at time 0, then lets the escape wait pass (the door's stream: ends it).
Keys Decode(const std::string& bytes, const KeyDecoder::Rules& rules = KeyDecoder::LocalKeyboard()) {
  KeyDecoder decoder(rules);
  for (const char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), KeyDecoder::Time{});
  if (rules.escapeWait) {
    // Every byte came at time 0, so the wait itself, taken as a time, is the moment it runs out.
    decoder.advance(*rules.escapeWait);
  } else {
    decoder.endSequence();
  }
  // Drained to the end, so a surplus key fails a comparison just as a missing one does.
  Keys keys;
  while (decoder.keyReady()) keys.push_back(decoder.takeKey());
  return keys;
}

struct Case {
  // Read as a C string, so a case can't hold a NUL byte: the text would end there.
  const char* bytes;
  Keys keys;
};

void ExpectDecodes(const std::vector<Case>& cases,
                   const KeyDecoder::Rules& rules = KeyDecoder::LocalKeyboard()) {
  for (const Case& c : cases)
    EXPECT_EQ(c.keys, Decode(c.bytes, rules)) << ::testing::PrintToString(std::string(c.bytes));
}

TEST(KeyDecoder, CursorAndEditingKeysInEveryTerminalsForm) {
  ExpectDecodes({
      {"\x1b[A", {Key::Up}},       {"\x1b[B", {Key::Down}},      {"\x1b[C", {Key::Right}},
      {"\x1b[D", {Key::Left}},     {"\x1bOA", {Key::Up}},        {"\x1bOD", {Key::Left}},
      {"\x1b[H", {Key::Home}},     {"\x1bOH", {Key::Home}},      {"\x1b[1~", {Key::Home}},
      {"\x1b[7~", {Key::Home}},    {"\x1b[F", {Key::End}},       {"\x1bOF", {Key::End}},
      {"\x1b[4~", {Key::End}},     {"\x1b[8~", {Key::End}},      {"\x1b[K", {Key::End}},
      {"\x1b[3~", {Key::Delete}},  {"\x1b[2~", {Key::Insert}},   {"\x1b[@", {Key::Insert}},
      {"\x1b[5~", {Key::PageUp}},  {"\x1b[6~", {Key::PageDown}}, {"\x1b[V", {Key::PageUp}},
      {"\x1b[U", {Key::PageDown}},
  });
}

TEST(KeyDecoder, FunctionKeysInXtermVt220AndLinuxConsoleForms) {
  // The numbers before '~' skip 16: 11 gives 0x3B00 and 15 gives 0x3F00, four keys on, but 17
  // gives 0x4000, the very next key. A plain offset from 11 would be one key too far from there
  // on.
  ExpectDecodes({
      {"\x1bOP", {0x3B00}},
      {"\x1bOS", {0x3E00}},
      {"\x1b[11~", {0x3B00}},
      {"\x1b[14~", {0x3E00}},
      {"\x1b[15~", {0x3F00}},
      {"\x1b[17~", {0x4000}},
      {"\x1b[18~", {0x4100}},
      {"\x1b[19~", {0x4200}},
      {"\x1b[20~", {0x4300}},
      {"\x1b[21~", {Key::F10}},
      {"\x1b[[A", {Key::F1}},
      {"\x1b[[E", {0x3F00}},
  });
}

TEST(KeyDecoder, ModifiedKeysAreTheKeyItself) {
  // The number after the semicolon is the modifier and is dropped. In "3;5~" the 3 alone picks
  // Delete, and in "1;5A" the final letter alone picks Up.
  ExpectDecodes({{"\x1b[1;5A", {Key::Up}},
                 {"\x1b[1;2H", {Key::Home}},
                 {"\x1b[3;5~", {Key::Delete}},
                 {"\x1b[15;2~", {0x3F00}}});
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // A plain letter follows each sequence and must be the only key. A sequence cut short would leak
  // its tail as typed text, and one read too far would eat the letter. "[2A" is unknown although
  // "[1;5A" is Up, and the twelve numbers show that a long list is still swallowed to its final
  // letter.
  ExpectDecodes({
      {"\x1b[Za", {'a'}},
      {"\x1b[99~b", {'b'}},
      {"\x1b[2Ac", {'c'}},
      {"\x1bOxd", {'d'}},
      {"\x1b[[1Ae", {'e'}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12Af", {'f'}},
      {"\x1b[?1;2c"
       "g",
       {'g'}},
  });
}

TEST(KeyDecoder, PlainBytesEnterAndTheEscapeKey) {
  // CR takes one LF with it and no more, so "\r\n\n" still yields a '\n' key. A byte that can't
  // continue an escape leaves both keys, as in ESC x, but a CR inside a begun "ESC [" drops that
  // beginning and counts as Enter alone.
  ExpectDecodes({
      {"ab", {'a', 'b'}},
      {"\x81\xFE", {0x81, 0xFE}},
      {"\x08", {Key::Backspace}},
      {"\x7f", {Key::Backspace}},
      {"\r", {Key::Enter}},
      {"\r\n", {Key::Enter}},
      {"\r\r", {Key::Enter, Key::Enter}},
      {"\r\n\n", {Key::Enter, '\n'}},
      {"\n", {'\n'}},
      {"\x1f", {Key::CtrlUnderscore}},
      {"\x1b", {Key::Escape}},
      {"\x1b\x1b[A", {Key::Escape, Key::Up}},
      {"\x1bx", {Key::Escape, 'x'}},
      {"\x1b[\r", {Key::Enter}},
  });
}

TEST(KeyDecoder, NulIsNoKeyAndCrNulIsOneEnter) {
  KeyDecoder decoder;
  // The first NUL belongs to the CR and the second stands alone; neither may show up between Enter
  // and 'z'.
  for (const uint8_t byte : {uint8_t{'\r'}, uint8_t{0}, uint8_t{0}, uint8_t{'z'}})
    decoder.feed(byte, KeyDecoder::Time{});
  EXPECT_EQ(Key::Enter, decoder.takeKey());
  EXPECT_EQ('z', decoder.takeKey());
  EXPECT_EQ(Key::None, decoder.takeKey());
}

TEST(KeyDecoder, DeleteByteOnTheRemoteLineIsDelete) {
  // The same 0x7F is Backspace under the local keyboard's rules; BS and the arrow keys read alike
  // under both.
  ExpectDecodes({{"\x7f", {Key::Delete}}, {"\x08", {Key::Backspace}}, {"\x1b[A", {Key::Up}}},
                KeyDecoder::HostWaits());
}

// Bytes with their arrival times, in milliseconds.
struct TimedCase {
  // Times count from the start of the case, not from the arrival before.
  std::vector<std::pair<uint32_t, std::string>> arrivals;
  uint32_t checkAtMilliseconds;
  Keys keys;
};

TEST(KeyDecoder, LoneEscapeIsToldFromASequenceByTime) {
  // The wait is 30 ms and starts again with each byte of a sequence: with bytes at 0, 20 and 40 no
  // gap reaches 30, so Up comes out although 40 ms have passed. A second ESC at 10 releases the
  // first at once and is itself due at 40, hence one key at 35 and two at 40. "ESC [" followed by
  // silence gives no key here, and the late 'A' is plain text.
  const TimedCase cases[] = {
      {{{0, "\x1b"}}, 29, {}},
      {{{0, "\x1b"}}, 30, {Key::Escape}},
      {{{0, "\x1b"}, {20, "["}, {40, "A"}}, 100, {Key::Up}},
      {{{0, "\x1b"}, {40, "[A"}}, 100, {Key::Escape, '[', 'A'}},
      {{{0, "\x1b["}, {50, "A"}}, 100, {'A'}},
      {{{0, "\x1b"}, {10, "\x1b"}}, 35, {Key::Escape}},
      {{{0, "\x1b"}, {10, "\x1b"}}, 40, {Key::Escape, Key::Escape}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    // Nothing calls advance between arrivals, so feed itself has to end a wait that ran out before
    // the new byte came.
    for (const auto& [at, bytes] : c.arrivals)
      for (const char byte : bytes) decoder.feed(static_cast<uint8_t>(byte), milliseconds(at));
    decoder.advance(milliseconds(c.checkAtMilliseconds));
    Keys keys;
    while (decoder.keyReady()) keys.push_back(decoder.takeKey());
    EXPECT_EQ(c.keys, keys) << "checked at " << c.checkAtMilliseconds;
  }
}

TEST(KeyDecoder, DeadlineIsTheEndOfTheEscapeWait) {
  KeyDecoder decoder;
  EXPECT_EQ(KeyDecoder::NoDeadline, decoder.deadline());
  // A start other than 0 shows that the deadline is counted from the byte's arrival.
  decoder.feed(0x1B, microseconds(5000));
  EXPECT_TRUE(decoder.partial());
  EXPECT_EQ(microseconds(5000) + KeyDecoder::LocalWait, decoder.deadline());
  decoder.feed('[', microseconds(9000));
  EXPECT_EQ(microseconds(9000) + KeyDecoder::LocalWait, decoder.deadline());
  // The final byte completes the sequence, so the deadline goes at once, even with the key not yet
  // taken.
  decoder.feed('A', microseconds(9500));
  EXPECT_FALSE(decoder.partial());
  EXPECT_EQ(KeyDecoder::NoDeadline, decoder.deadline());
}

// The door's stream has no clock: its owner counts polls and says when the wait is over.
TEST(KeyDecoder, TheDoorStreamsSequenceEndsWhenItsOwnerSaysSo) {
  KeyDecoder decoder(KeyDecoder::DoorStream());
  decoder.feed(0x1B);
  decoder.advance(KeyDecoder::NoDeadline);
  EXPECT_TRUE(decoder.partial()) << "no time ends it";
  EXPECT_EQ(KeyDecoder::NoDeadline, decoder.deadline());
  decoder.feed('[');
  // Under the local keyboard's wait the same two bytes yield no key when their time runs out; here
  // they yield Escape.
  decoder.endSequence();
  EXPECT_FALSE(decoder.partial());
  EXPECT_EQ(Key::Escape, decoder.takeKey()) << "ESC [ and silence is the Escape key";
  EXPECT_EQ(Key::None, decoder.takeKey());
  decoder.endSequence();
  EXPECT_FALSE(decoder.keyReady()) << "nothing partial, nothing to end";
}

// What the remote line hands the door for a key is read back as that key by the door's stream,
// and its escape sequences by the host's own waits too (they take control bytes as they are).
TEST(KeyDecoder, EveryDoorFormIsReadBackAsItsKey) {
  const uint16_t keys[] = {Key::Up,        Key::Down,   Key::Left,     Key::Right,  Key::Home,
                           Key::End,       Key::PageUp, Key::PageDown, Key::Insert, Key::Delete,
                           Key::Backspace, 'a',         0xE4};
  for (const uint16_t key : keys) {
    const std::string bytes(DoorBytesFor(key));
    // An assertion that stops the test, as bytes[0] below needs a first byte.
    ASSERT_FALSE(bytes.empty()) << key;
    EXPECT_EQ(Decode(bytes, KeyDecoder::DoorStream()), Keys{key}) << key;
    if (bytes[0] == '\x1b') {
      EXPECT_EQ(Decode(bytes, KeyDecoder::HostWaits()), Keys{key}) << key;
    }
  }
  EXPECT_EQ(DoorBytesFor(Key::F1), "") << "the door has no form for function keys";
}

// A caller's terminal that is not yet known: DEL is Backspace until the caller shows it is
// SyncTERM-class by a sequence only those terminals send; a BS shows nothing, as a Linux
// terminal sends it for Ctrl-H.
TEST(KeyDecoder, AutoDeleteByteFollowsWhatTheCallerShows) {
  // What a sequence shows holds from the next byte on: in DEL, "ESC [K", DEL the first is
  // Backspace and the last Delete. "[K", "[V", "[U" and "[@" switch the reading; "[3~", "[F",
  // "[1~" and "[A" leave it alone, since other terminals send them too.
  const Case cases[] = {
      {"a\x7f\x1b[3~", {'a', Key::Backspace, Key::Delete}},
      {"\x7f\x08\x7f", {Key::Backspace, Key::Backspace, Key::Backspace}},
      {"\x1b[3~\x08\x7f", {Key::Delete, Key::Backspace, Key::Backspace}},  // xterm's Delete, Ctrl-H
      {"\x7f\x1b[K\x7f", {Key::Backspace, Key::End, Key::Delete}},
      {"\x1b[V\x7f", {Key::PageUp, Key::Delete}},
      {"\x1b[U\x7f", {Key::PageDown, Key::Delete}},
      {"\x1b[@\x7f", {Key::Insert, Key::Delete}},
      {"\x1b[F\x1b[1~\x1b[A\x7f", {Key::End, Key::Home, Key::Up, Key::Backspace}},  // xterm's forms
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.keys, Decode(c.bytes, KeyDecoder::Caller(KeyDecoder::DeleteByte::Auto)))
        << ::testing::PrintToString(std::string(c.bytes));
}

}  // namespace
