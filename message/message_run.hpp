// SPDX-License-Identifier: MIT
// What the compose and show screens take from the run: the settings they follow and, when
// composing, whom the message is for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// An answer to a message read: to its sender, with its subject and its text quoted.
struct ReplyStart {
  std::string recipientName;  // the name of the sender line
  int16_t line = 0;           // the line of the sender line
  std::string subject;        // "Re: " and the subject, 23 characters at most
  std::string text;           // the message, each row starting "> ", then an empty row
};

struct MessageRun {
  int16_t language = 0;    // 1 English, 2 German
  int16_t scrollMode = 0;  // 1 wipe effect, 0 plain clear
  std::string buildStamp;  // the last line of the information page
  // How a message finds its reader: false, to whoever is on the line; true, to the caller
  // the list showed there, on whichever line that caller is when reading.
  bool deliveryByName = false;
  // The show screen answers with R: the caller may write (UserLevel).
  bool mayReply = false;

  // The choice at the line prompt; the show screen needs none of it.
  int16_t targetLine = 0;  // 1 .. highest line, or 999 for all lines
  bool allLines = false;
  std::string recipientName;        // as the list showed it, or "Next User"
  bool recipientOnline = false;     // someone was on the line when it was chosen
  std::string recipientWholeName;   // the list's name unchanged: whose mailbox, by name
  std::optional<ReplyStart> reply;  // composing an answer: subject and text given
};
