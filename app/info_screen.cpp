// SPDX-License-Identifier: MIT
#include "app/info_screen.hpp"

#include <array>

#include "screen/markup_printer.hpp"
#include "screen/screen_effects.hpp"
#include "term/host.hpp"

namespace {

// 39 visible columns, 42 to 80.
constexpr const char* VersionBanner = "~009~Veldrin ~015~V1.00~009~ (C) 2026 The Veldrin Team";
constexpr int16_t InfoColumn = 42;

// One environment test: what the probed service answers under it, and the kind it means.
struct EnvironmentTest {
  bool (*answers)(const HostProbeAnswers&);
  uint8_t kind;
};

// In this order: OS/2 also passes the later tests, and DESQview passes both of the last two.
constexpr std::array<EnvironmentTest, 4> EnvironmentTests = {{
    {[](const HostProbeAnswers& probe) { return probe.dosVersionMajor == 20; }, Environment::Os2},
    {[](const HostProbeAnswers& probe) { return probe.windowsAnswer == 0; }, Environment::Windows},
    {[](const HostProbeAnswers& probe) { return probe.taskSwitcherVersion != 0; }, Environment::DesqView},
    {[](const HostProbeAnswers& probe) { return probe.desqviewAnswer != 0xFF; }, Environment::TopView},
}};

constexpr std::array<const char*, 5> EnvironmentLabels = {
    "<Plain DOS>", "<Windows>", "<OS/2>", "<DESQview>", "<TOPview>",
};

}  // namespace

const char* EnvironmentLabel(uint8_t kind) {
  return kind < EnvironmentLabels.size() ? EnvironmentLabels[kind] : EnvironmentLabels[Environment::PlainDos];
}

uint8_t DetectEnvironment(uint8_t current) {
  const HostProbeAnswers probe = HostProbe();
  for (const EnvironmentTest& test : EnvironmentTests) {
    if (test.answers(probe)) return test.kind;
  }
  return current;
}

void ShowInfo(RunState& run, int16_t row) {
  PrintMarkup(InfoColumn, static_cast<int16_t>(row + 1), VersionBanner);
  HostSetColor(0x0F);
  HostGotoXY(InfoColumn, static_cast<int16_t>(row + 3));
  HostPrintf("%s", "System is running under : ");
  HostSetColor(0x0C);
  run.environmentKind = DetectEnvironment(run.environmentKind);
  HostPrintf("%s", EnvironmentLabel(run.environmentKind));
  ParkCursor(79, 24);
  HostWaitEnter();
}
