// SPDX-License-Identifier: MIT
// The reading half of the message exchange: announce each waiting message, show it until
// Esc, then delete it.
#pragma once

#include <optional>

#include "message/message_run.hpp"

// Shows every message waiting for the caller, oldest first: the own line's (or one of the
// earlier version's recipient pairs naming the caller), then, by name, the caller's mailbox.
// Each is announced, read until Esc and deleted; a hang-up leaves the rest (and the one being
// read) waiting. R, where the run allows replies, ends the reading like Esc and returns how
// the answer starts.
std::optional<ReplyStart> ShowWaitingMessage(const MessageRun& run);
