// SPDX-License-Identifier: MIT
// Reading and dispatching keys, and the two window classes that receive them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/message_window.hpp"
#include "editor/panel_window.hpp"
#include "editor/window_memory.hpp"
#include "host/testing/test_host.hpp"

namespace {

constexpr int16_t Top = 2;
constexpr int16_t Bottom = 10;

enum class WindowClass { Panel, Message };

std::unique_ptr<EditWindow> MakeWindow(WindowClass kind, const char* text) {
  if (kind == WindowClass::Panel) return std::make_unique<PanelWindow>(1, Top, 40, Bottom, text);
  return std::make_unique<MessageWindow>(1, Top, 40, Bottom, text);
}

std::string ClassName(const testing::TestParamInfo<WindowClass>& testCase) {
  return testCase.param == WindowClass::Panel ? "Panel" : "Message";
}

class EveryWindowClass : public testing::TestWithParam<WindowClass> {
 protected:
  void TearDown() override { SetWindowAllocationFailure(nullptr); }
  TestHost host;
};

// Control codes without an operation reach onOtherKey, which inserts nothing.
TEST_P(EveryWindowClass, ControlCodesWithoutAnOperationChangeNothing) {
  auto window = MakeWindow(GetParam(), "ab\ncd");
  window->setCursor(TextOffset(2));
  window->redraw();
  for (uint16_t code = 1; code <= 31; ++code) {
    if (code == 0x08 || code == 0x0D || code == 0x14 || code == 0x19) continue;
    window->handleKey(code);
    EXPECT_EQ(std::string(window->getText()), "ab\ncd") << "code " << code;
    EXPECT_EQ(window->text().cursor().value(), 2) << "code " << code;
  }
}

// F1 changes nothing, yet the window refreshes as after every key: with nothing changed,
// the text colour and the cursor only.
TEST_P(EveryWindowClass, FunctionKeyIsFollowedByARefreshOnly) {
  auto window = MakeWindow(GetParam(), "hello");
  window->redraw();
  host.clearCalls();
  window->handleKey(Key::F1);
  EXPECT_EQ(host.calls(), (std::vector<std::string>{"HostSetColor(0x75)", "HostGotoXY(1,2)"}));
  EXPECT_EQ(std::string(window->getText()), "hello");
}

TEST_P(EveryWindowClass, EscapeEndsRunUntilEscapeAfterTheKeysBeforeIt) {
  auto window = MakeWindow(GetParam(), "");
  window->redraw();
  host.addLocalKeys("hi");
  host.addLocalKey(Key::Escape);
  host.addLocalKeys("x");
  EXPECT_EQ(host.run([&] { window->runUntilEscape(); }), TestHost::Outcome::Returned);
  EXPECT_EQ(std::string(window->getText()), "hi");
}

// A window without buffers never sees a key: it returns at once instead of polling forever.
TEST_P(EveryWindowClass, AFailedWindowReadsNoKeysAndRunUntilEscapeReturns) {
  SetWindowAllocationFailure([](size_t) { return true; });
  auto window = MakeWindow(GetParam(), "text");
  SetWindowAllocationFailure(nullptr);
  ASSERT_TRUE(window->isFailed());
  host.addLocalKeys("a");
  host.addLocalKey(Key::Escape);
  EXPECT_EQ(window->pollKey(), 0);
  EXPECT_EQ(host.run([&] { window->runUntilEscape(); }), TestHost::Outcome::Returned);
}

TEST_P(EveryWindowClass, PollKeyNeverWaits) {
  auto window = MakeWindow(GetParam(), "");
  uint16_t key = 1;
  EXPECT_EQ(host.run([&] { key = window->pollKey(); }), TestHost::Outcome::Returned);
  EXPECT_EQ(key, 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, EveryWindowClass, testing::Values(WindowClass::Panel, WindowClass::Message),
                         ClassName);

struct TypedCase {
  uint16_t key;
  const char* after;
};

class TypedCodes : public testing::TestWithParam<TypedCase> {
 protected:
  TestHost host;
};

// Codes 32 to 254 are typed, the CP437 letters and signs among them; control codes, 0xFF
// and extended keys are not.
TEST_P(TypedCodes, OnlyCodes32To254AreTyped) {
  MessageWindow window(1, Top, 40, Bottom, "");
  window.redraw();
  window.handleKey(GetParam().key);
  EXPECT_EQ(std::string(window.getText()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Codes, TypedCodes,
                         testing::Values(TypedCase{' ', " "}, TypedCase{'a', "a"}, TypedCase{127, "\x7f"},
                                         TypedCase{128, "\x80"}, TypedCase{0x94, "\x94"},
                                         TypedCase{0xE1, "\xE1"}, TypedCase{0xFE, "\xFE"},
                                         TypedCase{0xFF, ""}, TypedCase{0x1F, ""}, TypedCase{0x1E00, ""},
                                         TypedCase{0x8041, ""}));

// The remote line's keys reach the dispatcher as the local ones do.
TEST(RemoteKeys, ArriveThroughTheWindowsInputPart) {
  TestHost host;
  MessageWindow window(1, Top, 40, Bottom, "");
  window.input().setFlags(TerminalInput::FromKeyboard | TerminalInput::FromRemote);
  window.redraw();
  host.addRemoteBytes("ab\x1b[DX\x1b");
  EXPECT_EQ(host.run([&] { window.runUntilEscape(); }), TestHost::Outcome::Returned);
  EXPECT_EQ(std::string(window.getText()), "aXb");
}

}  // namespace
