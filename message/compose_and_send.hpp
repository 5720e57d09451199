// The writing half of the message exchange: the compose screen, the Esc menu and the save.
#pragma once

#include "term/run_state.hpp"

int ComposeAndSend(RunState& run);
