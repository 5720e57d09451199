// The colour scheme that the compose and show screens give their boxes and windows.
#pragma once

#include "term/run_state.hpp"

// Sets every entry of the scheme; the same values on every call.
void InitWindowColors(WindowColors& colors);
