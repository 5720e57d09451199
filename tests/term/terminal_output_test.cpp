// SPDX-License-Identifier: MIT
#include "term/terminal_output.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "tests/term/planted_files.hpp"

namespace {

// A file that cannot be opened gives the same empty string as an empty one, because iterators over
// a failed stream are at their end at once. Where the difference matters, ask FileExists too.
std::string FileContents(const char* name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool FileExists(const char* name) { return std::ifstream(name).good(); }

// Must build the same name as the stream gives its own file. Numbers are padded to three digits
// and grow past them: 7 gives "_OUTPUT_.007", 1000 gives "_OUTPUT_.1000".
std::string NameFor(uint16_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "_OUTPUT_.%03i", number);
  return name;
}

// Every write operation once, as the windows use them.
void WriteEverything(TerminalOutput& output) {
  output.setColor(0x1F);
  output.gotoXY(10, 5);
  // The %s would not come through intact if the text were used as a format, so the expected output
  // shows that it is passed on as data.
  output.putString("Hi %s");
  output.putChar('!');
}

class TerminalOutputTest : public ::testing::Test {
 protected:
  // Declared before the stream, so the host exists when the stream is constructed and outlives its
  // destructor.
  TestHost host;
  TerminalOutput output;
};

TEST(ColorSequence, EveryPartOfTheAttributeMapsToItsAnsiNumber) {
  struct Case {
    uint8_t attribute;
    const char* sequence;
  };
  // 0x1F splits into foreground 7 (37), the bright bit (1) and background 1. PC colours keep blue
  // in bit 0 and red in bit 2, ANSI the other way round, so PC blue 1 becomes ANSI 4, giving 44.
  // In 0x8C the top bit adds the final 5.
  const Case cases[] = {
      {0x1F, "\x1b[0;37;44;1m"},    // bright white on blue
      {0x07, "\x1b[0;37;40;2m"},    // grey on black
      {0x8C, "\x1b[0;31;40;1;5m"},  // bright red on black, blinking
      {0x30, "\x1b[0;30;46;2m"},    // black on cyan
      {0x6E, "\x1b[0;33;43;1m"},    // yellow on brown: PC 6 is ANSI 3
  };
  for (const Case& c : cases) {
    char buffer[40];
    EXPECT_STREQ(TerminalOutput::BuildColorSequence(c.attribute, buffer), c.sequence)
        << "attribute " << int(c.attribute);
  }
}

TEST_F(TerminalOutputTest, HostModeUsesTheHostServicesAndNeverReadsTextAsAFormat) {
  output.setMode(TerminalStream::HostMode);
  output.setFlags(TerminalOutput::ToTerminal);
  WriteEverything(output);
  const std::vector<std::string> expected = {"HostSetColor(0x1F)", "HostGotoXY(10,5)",
                                             "HostPrintf(\"Hi %s\")", "HostPrintf(\"!\")"};
  EXPECT_EQ(host.calls(), expected);
}

TEST_F(TerminalOutputTest, AnsiModeWritesColourAndPositionAsSequences) {
  output.setMode(TerminalStream::AnsiMode);
  output.setFlags(TerminalOutput::ToTerminal);
  WriteEverything(output);
  // gotoXY takes column then row, but the ANSI sequence puts the row first: (10, 5) becomes 5;10.
  const std::vector<std::string> expected = {"HostPrintf(\"\\x1B[0;37;44;1m\")",
                                             "HostPrintf(\"\\x1B[5;10H\")", "HostPrintf(\"Hi %s\")",
                                             "HostPrintf(\"!\")"};
  EXPECT_EQ(host.calls(), expected);
}

TEST_F(TerminalOutputTest, FlagsAndModeDecideWhatReachesTerminalAndRecording) {
  struct Case {
    uint16_t mode;
    uint8_t flags;
    bool terminalWritten;
    const char* recorded;
  };
  const Case cases[] = {
      {TerminalStream::HostMode, 0x00, false, ""},
      {TerminalStream::HostMode, 0x40, false, ""},  // flushed only
      {TerminalStream::AnsiMode, 0x40, false, "\x1b[0;37;44;1m\x1b[5;10HHi %s!"},
      {TerminalStream::AnsiMode, 0x41, true, "\x1b[0;37;44;1m\x1b[5;10HHi %s!"},
      {3, 0x41, false, ""},  // no such mode: nothing anywhere
  };
  for (const Case& c : cases) {
    // A new stream for each case starts with its own empty recording, so no bytes carry over from
    // the case before.
    TerminalOutput stream;
    stream.setMode(c.mode);
    stream.setFlags(c.flags);
    host.clearCalls();
    WriteEverything(stream);
    EXPECT_EQ(!host.calls().empty(), c.terminalWritten) << "mode " << c.mode << " flags " << int(c.flags);
    // Read while the stream is still open, so each write must have reached the file by now; the
    // file is gone once the stream is destroyed.
    EXPECT_EQ(FileContents(stream.recordingFileName()), c.recorded)
        << "mode " << c.mode << " flags " << int(c.flags);
  }
}

TEST_F(TerminalOutputTest, AnsiTerminalAndRecordingReceiveTheSameBytes) {
  output.setMode(TerminalStream::AnsiMode);
  output.setFlags(TerminalOutput::ToTerminal | TerminalOutput::ToRecording);
  output.setColor(0x8C);
  output.putString("x");
  EXPECT_EQ(host.calls(),
            (std::vector<std::string>{"HostPrintf(\"\\x1B[0;31;40;1;5m\")", "HostPrintf(\"x\")"}));
  // The file holds the raw ESC byte, which the host's call log spells out as \x1B.
  EXPECT_EQ(FileContents(output.recordingFileName()), "\x1b[0;31;40;1;5mx");
}

TEST_F(TerminalOutputTest, RecordingWithoutAnOpenFileWritesOnlyTheTerminal) {
  EXPECT_EQ(output.setRecordingFile("no-such-directory/recording"), 1);
  output.setMode(TerminalStream::AnsiMode);
  output.setFlags(TerminalOutput::ToTerminal | TerminalOutput::ToRecording);
  WriteEverything(output);
  // One call for each operation in WriteEverything: the failed recording holds back none of them.
  EXPECT_EQ(host.calls().size(), 4u);
  EXPECT_FALSE(FileExists("no-such-directory/recording"));
}

TEST_F(TerminalOutputTest, SwitchingTheRecordingDeletesTheOldFileAndEmptiesTheNew) {
  // Copied before the switch, since recordingFileName() reports the new name afterwards.
  std::string oldName = output.recordingFileName();
  std::ofstream("recording.test", std::ios::binary) << "left over";
  EXPECT_EQ(output.setRecordingFile("recording.test"), 0);
  EXPECT_FALSE(FileExists(oldName.c_str()));
  EXPECT_STREQ(output.recordingFileName(), "recording.test");
  EXPECT_EQ(FileContents("recording.test"), "");
}

TEST(OutputCounter, NumbersEveryStreamAndNeverReusesANumber) {
  TestHost host;
  // Other tests in the same process may have advanced the counter, so the names are checked
  // relative to its present value.
  uint16_t before = TerminalOutput::OutputCounter();
  std::string firstName;
  {
    TerminalOutput first;
    firstName = first.recordingFileName();
    EXPECT_EQ(firstName, NameFor(before + 1));
    EXPECT_TRUE(FileExists(firstName.c_str()));
  }
  EXPECT_FALSE(FileExists(firstName.c_str()));  // deleted with its stream
  TerminalOutput second;
  // With a counter of 6 at the start, the first stream has 007 and this one 008, although 007 is
  // free again.
  EXPECT_EQ(std::string(second.recordingFileName()), NameFor(before + 2));
}

TEST(OutputCounter, AFileAlreadyUnderTheNextNameIsNeitherFollowedNorEmptied) {
  for (const PlantedFile& planted : PlantedFiles) {
    SCOPED_TRACE(planted.kind);
    TestHost host;
    PlantedName next(NameFor(TerminalOutput::OutputCounter() + 1), planted);
    {
      // The inner block destroys the stream before the comparison below, so its cleanup is checked
      // along with its opening and writing.
      TerminalOutput output;
      EXPECT_EQ(std::string(output.recordingFileName()), next.name);
      output.setMode(TerminalStream::AnsiMode);
      output.setFlags(TerminalOutput::ToRecording);
      WriteEverything(output);
    }
    EXPECT_EQ(next.state(), next.before);
  }
}

}  // namespace
