// SPDX-License-Identifier: MIT
// The key sequences terminals send, in one table: each entry the bytes after ESC and the key
// they stand for, with the terminals that send the unusual ones. The same table says which
// forms the door's own input stream reads (the ANSI-BBS forms), so that the remote line can
// hand the door every key in those forms.
#pragma once

#include <cstdint>
#include <string_view>

struct KeySequenceInfo {
  uint16_t key = 0;          // 0: no key has this sequence
  bool onlyAnsiBbs = false;  // only SyncTERM-class terminals send it
};

// The key a complete sequence stands for (the bytes after ESC, modifiers removed, for example
// "[A" or "[11~"), or key 0 if it is unknown.
KeySequenceInfo LookUpKeySequence(std::string_view afterEscape);

// The key the door's input stream reads for ESC [ and one final byte, or 0 when that byte is
// no key of its own (the stream then gives the byte itself).
uint16_t DoorSequenceKey(uint8_t finalByte);

// The key a control byte stands for in the door's input stream (Ctrl-C PgDn, Ctrl-R PgUp,
// Ctrl-V Ins, DEL Delete), or 0 when the byte is itself.
uint16_t DoorControlKey(uint8_t byte);

// The bytes the door's input stream reads as `key`: the key's ANSI-BBS form, the byte of a
// plain character, or nothing for a key the door has no form for (function keys).
std::string_view DoorBytesFor(uint16_t key);
