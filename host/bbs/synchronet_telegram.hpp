// SPDX-License-Identifier: MIT
// Synchronet's telegrams, sent as its own code sends them: the text appended to the user's
// data/msgs/NNNN.msg (NNNN the user number, four digits), then each node the user is on (in
// use or quiet) flagged 0x0008 in node.dab's misc, "a message waits", under the write lock that
// Synchronet takes on a node's 15 bytes while it changes them. The node shows the telegram at
// its next prompt, or when the caller leaves the door.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bbs/delivery_notice.hpp"
#include "host/process/host_options.hpp"

// Returns "" or a one-line error.
std::string SendSynchronetTelegram(const std::string& ctrlDirectory, const std::string& dataDirectory,
                                   uint16_t user, const std::string& text);

// A telegram with `text` to each caller listed online on Synchronet's nodes whom the messages
// `sender` on `senderLine` placed since `before` are for (MessagesPlacedSince, LinesToTell),
// the names as the list shows them with `name`. Returns "" or the first error.
std::string TellOnSynchronet(const std::string& ctrlDirectory, const std::string& dataDirectory,
                             HostOptions::Name name, const MessageFiles& before, const std::string& sender,
                             int16_t senderLine, const std::string& text);
