// The reading half of the message exchange: announce the waiting message, show it until
// Esc, then delete it.
#pragma once

#include "message/message_run.hpp"

int ShowWaitingMessage(const MessageRun& run);
