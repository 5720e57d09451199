// SPDX-License-Identifier: MIT
// The information screen beside a wrong entry: the version banner and the operating
// environment the door runs under.
#pragma once

#include <cstdint>

#include "app/run_state.hpp"

// What the info screen detected: the values of the run's environmentKind.
namespace Environment {
constexpr uint8_t PlainDos = 0;
constexpr uint8_t Windows = 1;
constexpr uint8_t Os2 = 2;
constexpr uint8_t DesqView = 3;
constexpr uint8_t TopView = 4;
}  // namespace Environment

// Draws from column 42 on the first and third rows below the prompt's row `row`, keeps what
// it detected in the run's environmentKind, and waits for Enter.
void ShowInfo(RunState& run, int16_t row);
// The kind of the first of the OS/2, Windows, task-switcher and DESQview tests that
// answers; `current` when none does.
uint8_t DetectEnvironment(uint8_t current);
// "<Plain DOS>", "<Windows>", "<OS/2>", "<DESQview>" or "<TOPview>".
const char* EnvironmentLabel(uint8_t kind);
