// The writing half of the message exchange: the compose screen, the Esc menu and the save.
#pragma once

#include "message/message_run.hpp"

int ComposeAndSend(const MessageRun& run);
