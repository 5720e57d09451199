// The information screen beside a wrong entry: the version banner and the operating
// environment the door runs under.
#pragma once

#include <cstdint>

#include "term/run_state.hpp"

// Values of EnvironmentKind.
namespace Environment {
constexpr uint8_t PlainDos = 0;
constexpr uint8_t Windows = 1;
constexpr uint8_t Os2 = 2;
constexpr uint8_t DesqView = 3;
constexpr uint8_t TopView = 4;
}  // namespace Environment

// Draws from column 42 on rows R + 1 to R + 3 and waits for Enter.
void ShowInfo(RunState& run, int16_t row);
// Sets EnvironmentKind by the first of the OS/2, Windows, task-switcher and DESQview tests
// that answers; keeps it when none does.
void DetectEnvironment(RunState& run);
// "<Plain DOS>", "<Windows>", "<OS/2>", "<DESQview>" or "<TOPview>".
const char* EnvironmentLabel(uint8_t kind);
