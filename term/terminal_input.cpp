#include "term/terminal_input.hpp"

#include <unistd.h>

#include "term/file_bytes.hpp"
#include "term/host.hpp"

namespace {

uint16_t inputCounter = 0;  // numbers the playback files; separate from the output counter

constexpr int EscapeWaitCalls = 1000;  // the wait for the rest of a sequence, in empty polls

// Remote control characters that stand for editing keys.
struct Translation {
  int16_t character;
  uint16_t key;
};
constexpr Translation RemoteControls[] = {
    {0x03, Key::PageDown}, {0x12, Key::PageUp}, {0x16, Key::Insert}, {0x7F, Key::Delete}};

// Final characters of ESC [ sequences.
constexpr Translation SequenceFinals[] = {{'A', Key::Up},   {'B', Key::Down}, {'C', Key::Right},
                                          {'D', Key::Left}, {'H', Key::Home}, {'K', Key::End}};

uint16_t Translate(const Translation* table, size_t entries, int16_t character) {
  for (size_t entry = 0; entry < entries; ++entry) {
    if (table[entry].character == character) return table[entry].key;
  }
  return static_cast<uint16_t>(character);
}

// Polls the remote line up to EscapeWaitCalls times; the first character, or -1.
int16_t WaitRemoteCharacter() {
  for (int call = 0; call < EscapeWaitCalls; ++call) {
    int16_t character = HostRemoteGetChar();
    if (character != -1) return character;
  }
  return -1;
}

}  // namespace

TerminalInput::TerminalInput() {
  ++inputCounter;
  consumed = 0;
  held = -1;
  std::snprintf(playbackName, sizeof playbackName, "_INPUT_.%03i", inputCounter);
  openPlayback(true);
  if (playback == nullptr) {
    HostPrintf("%s", "cannot open temp-file\n");
    HostExit();
  }
}

TerminalInput::~TerminalInput() {
  // Only a file this stream made is removed: whatever else had the name stays.
  if (playback != nullptr) {
    std::fclose(playback);
    std::remove(playbackName);
  }
}

uint16_t TerminalInput::InputCounter() { return inputCounter; }

// Creates the playback file (or empties the one named by setPlaybackFile), without following
// a symlink, and holds it open for reading.
void TerminalInput::openPlayback(bool mustBeNew) {
  int descriptor = OpenPrivateFile(playbackName, mustBeNew);
  playback = descriptor < 0 ? nullptr : fdopen(descriptor, "rb");
  if (descriptor >= 0 && playback == nullptr) close(descriptor);
}

uint32_t TerminalInput::playbackLength() {
  if (playback == nullptr || std::fseek(playback, 0, SEEK_END) != 0) return consumed;
  long length = std::ftell(playback);
  return length < 0 ? consumed : static_cast<uint32_t>(length);
}

uint16_t TerminalInput::keyWaiting() {
  waitingSource = 0;
  if ((inputFlags & FromKeyboard) != 0 && HostKeyboardStatus()) {
    waitingSource = FromKeyboard;
  } else if ((inputFlags & FromRemote) != 0 && held != -1) {
    waitingSource = FromRemote;
  } else if ((inputFlags & FromRemote) != 0 && HostCarrierDetect() != 0 &&
             (held = HostRemoteGetChar()) != -1) {
    waitingSource = FromRemote;
  } else if ((inputFlags & FromPlayback) != 0 && playbackLength() > consumed) {
    // Only bytes not yet taken count as waiting: getKey advances the consumed count.
    waitingSource = FromPlayback;
  }
  return waitingSource;
}

uint16_t TerminalInput::getKey() {
  uint16_t source = waitingSource != 0 ? waitingSource : keyWaiting();
  waitingSource = 0;
  if (source == FromKeyboard) {
    int16_t key = HostLocalGetKey();
    if (key == 0) return static_cast<uint16_t>(HostLocalGetKey() * 256);
    return static_cast<uint16_t>(key);
  }
  if (source == FromRemote) return remoteKey();
  if (source == FromPlayback) return playbackKey();
  return Key::None;
}

uint16_t TerminalInput::remoteKey() {
  int16_t character = held;
  held = -1;
  if (character == -1) return Key::None;
  if (character == Key::Escape) return decodeRemoteEscape();
  return Translate(RemoteControls, std::size(RemoteControls), character);
}

// After ESC: "[" and a final character make a cursor key; anything else after ESC goes back
// to the line, so that the next read gets it, whether the window's or one of the host's own
// waits (the Esc menu's); silence makes the ESC a key of its own.
uint16_t TerminalInput::decodeRemoteEscape() {
  int16_t next = WaitRemoteCharacter();
  if (next == -1) return Key::Escape;
  if (next != '[') {
    HostRemotePutBack(static_cast<uint8_t>(next));
    return Key::Escape;
  }
  int16_t final = WaitRemoteCharacter();
  if (final == -1) return Key::Escape;
  return Translate(SequenceFinals, std::size(SequenceFinals), final);
}

// One byte, or a zero byte and the scan code after it; a pair not yet complete stays unread.
uint16_t TerminalInput::playbackKey() {
  if (playback == nullptr || std::fseek(playback, static_cast<long>(consumed), SEEK_SET) != 0) {
    return Key::None;
  }
  int first = std::fgetc(playback);
  if (first == EOF) return Key::None;
  if (first != 0) {
    consumed += 1;
    return static_cast<uint16_t>(first);
  }
  int scanCode = std::fgetc(playback);
  if (scanCode == EOF) return Key::None;
  consumed += 2;
  return static_cast<uint16_t>(scanCode * 256);
}

uint16_t TerminalInput::setPlaybackFile(const char* name) {
  // Only a file this stream made is removed: whatever else had the name stays.
  if (playback != nullptr) {
    std::fclose(playback);
    std::remove(playbackName);
  }
  std::snprintf(playbackName, sizeof playbackName, "%s", name);
  // The new file starts empty, so nothing of it has been taken yet.
  consumed = 0;
  openPlayback(false);
  return playback == nullptr ? 1 : 0;
}
