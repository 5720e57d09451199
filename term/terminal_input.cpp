// SPDX-License-Identifier: MIT
#include "term/terminal_input.hpp"

#include "base/file_bytes.hpp"
#include "term/host.hpp"
#include "term/key_decoder.hpp"

namespace {

uint16_t inputCounter = 0;  // numbers the playback files; separate from the output counter

}  // namespace

TerminalInput::TerminalInput() {
  ++inputCounter;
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
  playback = StreamOver(OpenPrivateFile(playbackName, mustBeNew), "rb");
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
  } else if ((inputFlags & FromRemote) != 0 &&
             (held != -1 || (HostCarrierDetect() != 0 && (held = HostRemoteGetChar()) != -1))) {
    // a key taken from the line earlier and held, or one it has now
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

// The held character, and after an ESC the rest of its sequence, polled from the line for as
// long as the door's wait for a sequence allows (counted in polls, not in time). A byte that
// ends a lone ESC goes back to the line, so that the next read gets it, whether the window's
// or one of the host's own waits (the Esc menu's).
uint16_t TerminalInput::remoteKey() {
  const int16_t character = held;
  held = -1;
  if (character == -1) return Key::None;
  remoteKeys.feed(static_cast<uint8_t>(character));
  for (int emptyPolls = 0; remoteKeys.partial();) {
    const int16_t next = HostRemoteGetChar();
    if (next == -1) {
      if (++emptyPolls == SequenceWaitPolls) remoteKeys.endSequence();
      continue;
    }
    emptyPolls = 0;
    remoteKeys.feed(static_cast<uint8_t>(next));
    if (remoteKeys.keyReady() && (remoteKeys.partial() || remoteKeys.keysReady() > 1)) {
      HostRemotePutBack(static_cast<uint8_t>(next));
      const uint16_t escape = remoteKeys.takeKey();
      remoteKeys.reset();
      return escape;
    }
  }
  return remoteKeys.takeKey();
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
