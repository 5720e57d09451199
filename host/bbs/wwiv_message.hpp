// SPDX-License-Identifier: MIT
// WWIV's instance messages, sent as its own code sends them: a JSON file msg<i>.json, made new
// under the first free i from 0 to 999, in the receiving node's scratch directory
// (e/<node>/scratch/ below the WWIV directory). The node reads and deletes it while it waits
// for a key, about every 5 seconds, and shows the text after the sender's name and node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bbs/delivery_notice.hpp"
#include "host/process/host_options.hpp"

struct WwivInstanceMessage {
  int fromNode = 0;
  uint16_t fromUser = 0;  // shown by name
  int toNode = 0;
  int64_t unixTime = 0;
  std::string text;  // CP437, as WWIV shows it
};

// The file's JSON (pure): the fields as WWIV writes them, type "system".
std::string WwivInstanceMessageJson(const WwivInstanceMessage& message);

// Returns "" or a one-line error.
std::string SendWwivInstanceMessage(const std::string& wwivDirectory, const WwivInstanceMessage& message);

// An instance message with `text` to each caller listed online on WWIV's nodes whom the
// messages `sender` on `senderLine` placed since `before` are for (MessagesPlacedSince,
// LinesToTell), the names as the list shows them with `name`; it comes from the caller on
// `senderLine`. Returns "" or the first error.
std::string TellOnWwiv(const std::string& wwivDirectory, HostOptions::Name name, const MessageFiles& before,
                       const std::string& sender, int16_t senderLine, const std::string& text);
