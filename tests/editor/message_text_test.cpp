// SPDX-License-Identifier: MIT
// Taking a message body as a window's text and appending a window's text to a message file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "editor/message_window.hpp"
#include "editor/window_memory.hpp"
#include "host/testing/test_host.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// Both groups of tests build on this: loading hands a body to a window and compares its text,
// appending writes a window's text to a scratch file and reads the bytes back.
class MessageText : public testing::Test {
 protected:
  // A test that stops at a failed ASSERT skips its own reset, so the hook is cleared here, before
  // the next test allocates.
  void TearDown() override { SetWindowAllocationFailure(nullptr); }

  TestHost host;
  ScratchDirectory directory;
  // Built from directory, which therefore has to be declared above it: members are initialised in
  // declaration order.
  std::string messagePath = directory.path("VELDRIN.5");
};

// fileSize is handed to loadMessage beside the body and is also the buffer size expected
// afterwards.
struct BodyCase {
  const char* name;
  std::string body;
  size_t fileSize;
  std::string text;
};

void PrintTo(const BodyCase& testCase, std::ostream* out) { *out << testCase.name; }

// \xff and the letter b stand in separate literals because a hex escape swallows each hex digit
// that follows. The NUL case gives its length, 5, since a string built from the bare literal would
// end at the NUL.
const BodyCase BodyCases[] = {
    {"ABodyAndTheSizeOfItsFile", "Hello\nWorld", 30, "Hello\nWorld"},
    {"AnEmptyBody", "", 10, ""},
    {"ABodyShorterThanTenBytes", "ok", 12, "ok"},
    {"FillerBytesAtTheEndAreDropped", "body\xff\xff\xff", 18, "body"},
    {"FillerBytesInsideStay",
     "a\xff"
     "b\xff",
     14,
     "a\xff"
     "b"},
    {"ANulEndsTheText", std::string("ab\0cd", 5), 15, "ab"},
};

class BodyLoading : public MessageText, public testing::WithParamInterface<BodyCase> {};

TEST_P(BodyLoading, TakesTheBodyAsTheText) {
  MessageWindow window(10, 9, 70, 17, "");
  ASSERT_EQ(window.loadMessage(GetParam().body, GetParam().fileSize), 0);
  EXPECT_EQ(std::string(window.getText()), GetParam().text);
  EXPECT_EQ(window.text().length().value(), GetParam().text.size());
  // The buffer follows the file size, not the text: 11 characters from a file of 30 bytes get 30.
  EXPECT_EQ(window.text().bufferSize(), GetParam().fileSize);
  EXPECT_FALSE(window.isFailed());
  EXPECT_GE(window.rows().rowCapacity(), 1);
  window.redraw();  // an empty or short body is shown like any other
  EXPECT_EQ(window.invariantViolation(), "");
}

INSTANTIATE_TEST_SUITE_P(Bodies, BodyLoading, testing::ValuesIn(BodyCases),
                         [](const testing::TestParamInfo<BodyCase>& testCase) {
                           return testCase.param.name;
                         });

// 30,000 lines of one letter and 5,000 empty lines: 65,000 characters in memory, 100,012
// bytes on disk. A body the compose window wrote loads whole, and types on.
TEST_F(MessageText, ABodyOf100000BytesOnDiskLoadsWhole) {
  std::string text;
  for (int line = 0; line < 35000; ++line) text += line < 30000 ? "x\n" : "\n";
  MessageWindow window(10, 9, 70, 17, "");
  ASSERT_EQ(window.loadMessage(text, 100012), 0);
  EXPECT_EQ(window.text().length().value(), 65000);
  EXPECT_EQ(std::string(window.getText()), text);
  // The file size passes what 16 bits count, so the buffer stops at 65,535; the 65,000 characters
  // still leave room for the key typed below.
  EXPECT_EQ(window.text().bufferSize(), 65535);
  window.redraw();
  window.handleKey('y');
  EXPECT_EQ(window.text().length().value(), 65001);
  EXPECT_EQ(window.invariantViolation(), "");
}

// More than the 16-bit offsets can address: the window holds the first 65,534 characters.
TEST_F(MessageText, ABodyLongerThanAWindowCanHoldLoadsItsFirst65534Characters) {
  MessageWindow window(10, 9, 70, 17, "");
  ASSERT_EQ(window.loadMessage(std::string(100000, 'z'), 100012), 0);
  EXPECT_EQ(window.text().length().value(), 65534);
  window.redraw();
  // The text is full, so the key must leave the length as it is and break no invariant.
  window.handleKey('y');
  EXPECT_EQ(window.text().length().value(), 65534);
  EXPECT_EQ(window.invariantViolation(), "");
}

TEST_F(MessageText, AFailedAllocationLeavesAFailedWindowThatSetTextRestores) {
  MessageWindow window(10, 9, 70, 17, "");
  SetWindowAllocationFailure([](size_t) { return true; });
  EXPECT_EQ(window.loadMessage("Hello", 15), 1);
  SetWindowAllocationFailure(nullptr);
  EXPECT_TRUE(window.isFailed());
  EXPECT_EQ(window.setText("error"), 0);
  EXPECT_EQ(std::string(window.getText()), "error");
}

struct AppendCase {
  const char* name;
  std::string before;  // the file before, "" for none
  std::string text;
  std::string after;
};

void PrintTo(const AppendCase& testCase, std::ostream* out) { *out << testCase.name; }

const AppendCase AppendCases[] = {
    {"NewlinesBecomeCrLf", "Anna\r\nHi\r\n", "Hello\nWorld\n\n", "Anna\r\nHi\r\nHello\r\nWorld\r\n\r\n"},
    {"NoNewlineIsAdded", "Anna\r\nHi\r\n", "Hello", "Anna\r\nHi\r\nHello"},
    {"AnEmptyTextWritesNothing", "Anna\r\nHi\r\n", "", "Anna\r\nHi\r\n"},
    {"AMissingFileIsCreated", "", "Hello\nWorld", "Hello\r\nWorld"},
};

class Appending : public MessageText, public testing::WithParamInterface<AppendCase> {};

TEST_P(Appending, WritesTheWholeTextAtTheEnd) {
  // An empty before writes no file, so appendToFile has to create it.
  if (!GetParam().before.empty()) WriteBytes(messagePath, GetParam().before);
  MessageWindow window(10, 9, 70, 17, GetParam().text.c_str());
  EXPECT_EQ(window.appendToFile(messagePath.c_str()), 0);
  EXPECT_EQ(ReadBytes(messagePath), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Texts, Appending, testing::ValuesIn(AppendCases),
                         [](const testing::TestParamInfo<AppendCase>& testCase) {
                           return testCase.param.name;
                         });

TEST_F(MessageText, AFileThatDoesNotOpenIsSkipped) {
  MessageWindow window(10, 9, 70, 17, "Hello");
  // The parent directory does not exist, so the open fails; the result is 0, the same as after a
  // successful append.
  EXPECT_EQ(window.appendToFile(directory.path("missing/VELDRIN.5").c_str()), 0);
}

TEST_F(MessageText, AFailedWriteIsReported) {
  MessageWindow window(10, 9, 70, 17, "Hello\nWorld");
  // On Linux this device opens but refuses each write for lack of space, so the failure comes
  // after the open, unlike in the test above.
  EXPECT_EQ(window.appendToFile("/dev/full"), -1);
}

}  // namespace
