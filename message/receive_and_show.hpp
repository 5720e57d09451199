// The reading half of the message exchange: announce the waiting message, show it until
// Esc, then delete it.
#pragma once

#include "term/run_state.hpp"

int ShowWaitingMessage(RunState& run);
