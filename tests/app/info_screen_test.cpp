// SPDX-License-Identifier: MIT
#include "app/info_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/testing/test_host.hpp"
#include "tests/screen/screen_picture.hpp"

namespace {

using screen_picture::TrimRight;

// With every field left at its default no probe answers, so the expected 0 is the kind passed in.
constexpr HostProbeAnswers PlainDos{};

// The later probes answer as well, so getting kind 2 shows that the DOS version is tested before
// them.
HostProbeAnswers Os2() {
  HostProbeAnswers answers;
  answers.dosVersionMajor = 20;
  answers.windowsAnswer = 0;  // OS/2's DOS box may answer the later tests too
  answers.taskSwitcherVersion = 1;
  return answers;
}

// The task switcher version is set too, so kind 1 shows that the Windows test comes before it.
HostProbeAnswers Windows() {
  HostProbeAnswers answers;
  answers.windowsAnswer = 0;
  answers.taskSwitcherVersion = 1;
  return answers;
}

// Shares its desqviewAnswer with SetDateOnly; the version 0x0203 alone makes this kind 3 instead
// of 4.
HostProbeAnswers DesqView() {
  HostProbeAnswers answers;
  answers.taskSwitcherVersion = 0x0203;
  answers.desqviewAnswer = 0x00;
  return answers;
}

HostProbeAnswers SetDateOnly() {
  HostProbeAnswers answers;
  answers.desqviewAnswer = 0x00;
  return answers;
}

struct EnvironmentCase {
  const char* name;
  HostProbeAnswers answers;
  uint8_t kind;
  const char* label;
};

TEST(DetectEnvironment, FirstTestThatAnswersWins) {
  const EnvironmentCase cases[] = {
      {"PlainDos", PlainDos, 0, "<Plain DOS>"},       {"Os2", Os2(), 2, "<OS/2>"},
      {"Windows", Windows(), 1, "<Windows>"},         {"DesqView", DesqView(), 3, "<DESQview>"},
      {"SetDateOnly", SetDateOnly(), 4, "<TOPview>"},
  };
  for (const EnvironmentCase& environmentCase : cases) {
    SCOPED_TRACE(environmentCase.name);
    TestHost host;
    host.setProbeAnswers(environmentCase.answers);
    // The start value is kind 0, so any other result must come from a probe.
    const uint8_t kind = DetectEnvironment(Environment::PlainDos);
    EXPECT_EQ(kind, environmentCase.kind);
    EXPECT_STREQ(EnvironmentLabel(kind), environmentCase.label);
  }
}

// Starts from a kind other than 0, so a fixed plain DOS result would fail here.
TEST(DetectEnvironment, KeepsTheKindWhenNoTestAnswers) {
  TestHost host;
  EXPECT_EQ(DetectEnvironment(Environment::DesqView), Environment::DesqView);
}

// The information at column 42 on the first and third rows below the given one; the script ends at the wait
// for Enter.
TEST(ShowInfo, BannerAndEnvironmentThenWaitForEnter) {
  TestHost host;
  host.setProbeAnswers(Os2());
  RunState run;
  EXPECT_EQ(host.run([&] { ShowInfo(run, 13); }), TestHost::Outcome::ScriptExhausted);

  // Row 13 + 1; index 41 is column 42, which leaves 80 - 41 = 39 characters.
  const std::string banner = host.textRow(14).substr(41);
  EXPECT_EQ(banner.size(), 39u);
  EXPECT_EQ(banner.substr(0, 14), "Veldrin V1.00 ");
  EXPECT_NE(banner.find("(C)"), std::string::npos);
  EXPECT_NE(banner.back(), ' ');  // the banner reaches column 80
  EXPECT_EQ(host.screen().cell(42, 14).attribute, 0x09);
  // "Veldrin " takes columns 42 to 49, so column 50 is the V of the version, in a brighter colour.
  EXPECT_EQ(host.screen().cell(50, 14).attribute, 0x0F);
  EXPECT_EQ(host.screen().cell(80, 14).attribute, 0x09);
  EXPECT_EQ(TrimRight(host.textRow(15)), "");
  EXPECT_EQ(TrimRight(host.textRow(16)), std::string(41, ' ') + "System is running under : <OS/2>");
  EXPECT_EQ(host.screen().cell(67, 16).attribute, 0x0F);
  // The 26 characters before the label fill columns 42 to 67, so the label's own colour must start
  // exactly at 68.
  EXPECT_EQ(host.screen().cell(68, 16).attribute, 0x0C);
  EXPECT_EQ(static_cast<uint8_t>(host.textRow(24)[78]), 0xDB);
  EXPECT_EQ(host.calls().back(), "HostGotoXY(79,24)");  // parked, then waiting for Enter
  const auto& calls = host.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "HostGotoXY(81,14)"), calls.end());
}

TEST(ShowInfo, SameLabelOnEveryCall) {
  TestHost host;
  host.setProbeAnswers(DesqView());
  // One Enter for each call; with fewer the run would end as ScriptExhausted instead of Returned.
  host.addLocalKeys("\r\r");
  RunState run;
  EXPECT_EQ(host.run([&] {
    ShowInfo(run, 9);
    ShowInfo(run, 3);
  }),
            TestHost::Outcome::Returned);
  // The label row is three below the given one: 9 + 3 = 12, and 3 + 3 = 6 for the second call.
  EXPECT_EQ(TrimRight(host.textRow(12)), std::string(41, ' ') + "System is running under : <DESQview>");
  EXPECT_EQ(TrimRight(host.textRow(6)), std::string(41, ' ') + "System is running under : <DESQview>");
}

}  // namespace
