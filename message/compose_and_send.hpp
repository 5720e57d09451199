// SPDX-License-Identifier: MIT
// The writing half of the message exchange: the compose screen, the Esc menu and the save.
#pragma once

#include <optional>

#include "message/message_format.hpp"
#include "message/message_run.hpp"

// With run.reply the subject is the answer's and the text starts with its quote.
int ComposeAndSend(const MessageRun& run);

// How an answer to `message` starts: to the name and line of its sender line, "Re: " and its
// subject cut to 23 characters, its body quoted row by row. Nothing when the sender line names
// no sender and line.
std::optional<ReplyStart> ReplyTo(const MessageParts& message);
