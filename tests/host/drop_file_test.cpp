// SPDX-License-Identifier: MIT
#include "host/bbs/drop_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/scratch_directory.hpp"

namespace {

// Builds DOOR32.SYS and DOOR.SYS texts, has them read by ParseDropFile or from disk by
// ReadDropFile, and passes the result to MergeDropFile to see which host options it fills. Door32
// and DoorSys return separate lines, so that a case can change or drop one before Join adds the
// line breaks. Parsing reports trouble as a non-empty error, which the tests rule out before they
// look at the fields of a good file. Merging takes options that may be set already, and those
// given beforehand win over the file.
std::string Join(const std::vector<std::string>& lines, const std::string& lineBreak) {
  std::string text;
  for (const std::string& line : lines) text += line + lineBreak;
  return text;
}

// comm type, handle, baud, BBS name, user record, real name, alias, level, minutes, emulation, node
std::vector<std::string> Door32(std::string commType, std::string handle, std::string realName,
                                std::string alias, std::string level, std::string node,
                                std::string minutes = "60", std::string emulation = "1") {
  return {commType, handle, "38400", "Veldrin Test BBS", "17", realName,
          alias,    level,  minutes, emulation,          node};
}

// 52 lines; line 4 node, 10 name, 15 level, 21 page length, 36 alias.
std::vector<std::string> DoorSys(std::string port, std::string node, std::string name, std::string level,
                                 std::string pageLength, std::string alias) {
  // Index i is line i + 1. Lines a case does not set stay "0", among them 18 and 19 with the
  // seconds and minutes left.
  std::vector<std::string> lines(52, "0");
  lines[0] = port;
  lines[3] = node;
  lines[9] = name;
  lines[14] = level;
  lines[20] = pageLength;
  lines[35] = alias;
  return lines;
}

struct ReadCase {
  const char* what;
  std::string content;
  DropFile::Kind kind;
  int16_t node;
  std::string name;
  // Held at the largest 16-bit value: 99999 is read as 65535.
  uint16_t level;
  std::optional<int16_t> screenLines;
  int commType;
  int handle;
};

TEST(DropFile, ReadsBothFormatsWithEitherLineBreak) {
  // The page length is kept within 23 to 25: 20 gives 23, 24 stays and 40 gives 25. An empty real
  // name gives way to the alias. COM0 is comm type 0, the other ports are 1, in either letter
  // case. ESC and tab drop out of a name while the printable rest of the sequence stays, so "[2J"
  // is still there. Text after the 11th line of a DOOR32.SYS and a closing 0x1A change nothing.
  const ReadCase cases[] = {
      {"DOOR32 CR LF", Join(Door32("2", "7", "Ann Smith", "annie", "100", "3"), "\r\n"),
       DropFile::Kind::Door32, 3, "Ann Smith", 100, std::nullopt, 2, 7},
      {"DOOR32 LF, handle -1", Join(Door32("0", "-1", "Bob", "", "20", "12"), "\n"), DropFile::Kind::Door32,
       12, "Bob", 20, std::nullopt, 0, -1},
      {"DOOR32 handle 0, alias only", Join(Door32("2", "0", "", "Zed", "5", "1"), "\r\n"),
       DropFile::Kind::Door32, 1, "Zed", 5, std::nullopt, 2, 0},
      {"DOOR32 level above 16 bits", Join(Door32("2", "4", "Kim", "", "99999", "2"), "\n"),
       DropFile::Kind::Door32, 2, "Kim", 65535, std::nullopt, 2, 4},
      {"DOOR32 without the last line break", Join(Door32("1", "9", "Lu", "", "1", "6"), "\n") + "extra",
       DropFile::Kind::Door32, 6, "Lu", 1, std::nullopt, 1, 9},
      {"DOOR.SYS CR LF", Join(DoorSys("COM1:", "4", "Carl Jung", "50", "24", "cj"), "\r\n"),
       DropFile::Kind::DoorSys, 4, "Carl Jung", 50, 24, 1, -1},
      {"DOOR.SYS local, page length 40", Join(DoorSys("COM0:", "2", "Dee", "10", "40", ""), "\n"),
       DropFile::Kind::DoorSys, 2, "Dee", 10, 25, 0, -1},
      {"DOOR.SYS lower case, page 20, alias", Join(DoorSys("com2", "5", "", "7", "20", "Ace"), "\r\n"),
       DropFile::Kind::DoorSys, 5, "Ace", 7, 23, 1, -1},
      {"DOOR.SYS of 15 lines",
       Join({"COM1:", "0", "8", "9", "0", "Y", "Y", "Y", "Y", "Eve", "", "", "", "", "30"}, "\n"),
       DropFile::Kind::DoorSys, 9, "Eve", 30, std::nullopt, 1, -1},
      {"DOS end-of-file mark", Join(Door32("2", "7", "Fay", "", "3", "2"), "\r\n") + "\x1a",
       DropFile::Kind::Door32, 2, "Fay", 3, std::nullopt, 2, 7},
      {"control characters in the name", Join(Door32("2", "7", "Gil\x1b[2J\tBert", "", "3", "2"), "\r\n"),
       DropFile::Kind::Door32, 2, "Gil[2JBert", 3, std::nullopt, 2, 7},
  };
  for (const ReadCase& expected : cases) {
    DropFileResult result = ParseDropFile(expected.content);
    // An ASSERT, because the fields below mean something only when parsing succeeded.
    ASSERT_EQ(result.error, "") << expected.what;
    const DropFile& file = result.dropFile;
    EXPECT_EQ(file.kind, expected.kind) << expected.what;
    EXPECT_EQ(file.node, expected.node) << expected.what;
    EXPECT_EQ(file.name, expected.name) << expected.what;
    EXPECT_EQ(file.level, expected.level) << expected.what;
    EXPECT_EQ(file.screenLines, expected.screenLines) << expected.what;
    EXPECT_EQ(file.commType, expected.commType) << expected.what;
    EXPECT_EQ(file.handle, expected.handle) << expected.what;
  }
}

struct TimeAndTerminalCase {
  const char* what;
  std::vector<std::string> lines;
  std::string alias;
  // Empty when the time is not a number, and 0 when none is left, also for negative values. The
  // two must not be mixed up, since 0 says that the time is over.
  std::optional<int32_t> secondsLeft;
  bool ansi;
};

// The caller's alias, minutes left and whether the terminal has ANSI, from both formats.
TEST(DropFile, ReadsAliasTimeLeftAndEmulation) {
  std::vector<std::string> secondsOnly = DoorSys("COM1:", "4", "Carl", "50", "24", "");
  secondsOnly[17] = "150";
  secondsOnly[18] = "3";  // the seconds are the finer of the two
  std::vector<std::string> secondsUp = secondsOnly;
  // A negative number of seconds gives 0, not a negative time.
  secondsUp[17] = "-5";
  secondsUp[18] = "0";
  std::vector<std::string> doorSysMinutes = DoorSys("COM1:", "4", "Carl", "50", "24", "cj");
  doorSysMinutes[18] = "42";
  // DOOR32 minutes are multiplied by 60, so 5 gives 300. Emulation 0 is the one without ANSI here,
  // while 1 and 3 have it.
  const TimeAndTerminalCase cases[] = {
      {"DOOR32 alias, 60 minutes, ANSI", Door32("2", "7", "Ann", "annie", "1", "3"), "annie", 3600, true},
      {"DOOR32 without alias", Door32("2", "7", "Ann", "", "1", "3", "5"), "Ann", 300, true},
      {"DOOR32 ASCII", Door32("2", "7", "Ann", "", "1", "3", "60", "0"), "Ann", 3600, false},
      {"DOOR32 RIP counts as ANSI", Door32("2", "7", "Ann", "", "1", "3", "60", "3"), "Ann", 3600, true},
      {"DOOR32 no time left", Door32("2", "7", "Ann", "", "1", "3", "0"), "Ann", 0, true},
      {"DOOR32 less than none left", Door32("2", "7", "Ann", "", "1", "3", "-5"), "Ann", 0, true},
      {"DOOR32 time not a number", Door32("2", "7", "Ann", "", "1", "3", "lots"), "Ann", std::nullopt, true},
      {"DOOR.SYS minutes", doorSysMinutes, "cj", 2520, true},
      {"DOOR.SYS seconds", secondsOnly, "Carl", 150, true},
      {"DOOR.SYS no seconds left", secondsUp, "Carl", 0, true},
  };
  for (const TimeAndTerminalCase& expected : cases) {
    DropFileResult result = ParseDropFile(Join(expected.lines, "\r\n"));
    ASSERT_EQ(result.error, "") << expected.what;
    EXPECT_EQ(result.dropFile.alias, expected.alias) << expected.what;
    EXPECT_EQ(result.dropFile.secondsLeft, expected.secondsLeft) << expected.what;
    EXPECT_EQ(result.dropFile.ansi, expected.ansi) << expected.what;
  }
}

TEST(DropFile, RefusesMissingLinesAndGarbage) {
  std::vector<std::string> tenLines = Door32("2", "7", "Ann", "", "100", "3");
  tenLines.pop_back();
  std::vector<std::string> doorSys14 = DoorSys("COM1:", "4", "Carl", "50", "24", "");
  doorSys14.resize(14);
  // Each text is paired with a part of its error that tells which check refused it. Node 0 and
  // node 998 are both out of range. The binary case passes its length of 15, because a string made
  // from the bare literal would end at the zero byte after 4 characters and never show the bytes
  // behind it.
  const std::pair<std::string, std::string> cases[] = {
      {"", "empty"},
      {"\r\n\r\n", "neither"},
      {Join(tenLines, "\r\n"), "10 lines, 11 are needed"},
      {Join(doorSys14, "\r\n"), "14 lines"},
      {Join(Door32("2", "7", "Ann", "", "100", "0"), "\n"), "node '0'"},
      {Join(Door32("2", "7", "Ann", "", "100", "998"), "\n"), "node '998'"},
      {Join(Door32("2", "7", "Ann", "", "high", "3"), "\n"), "security level 'high'"},
      {Join(Door32("2", "seven", "Ann", "", "100", "3"), "\n"), "handle 'seven'"},
      {Join(Door32("9", "7", "Ann", "", "100", "3"), "\n"), "comm type '9'"},
      {Join(Door32("2", "7", "", "", "100", "3"), "\n"), "name is empty"},
      {Join(DoorSys("COM1:", "x", "Carl", "50", "24", ""), "\n"), "node 'x'"},
      {"[General]\nName=Ann\n", "neither"},
      {std::string("2\n7\n\0\x01\x02garbage\n", 15), "binary"},
  };
  for (const auto& [content, errorPart] : cases) {
    DropFileResult result = ParseDropFile(content);
    EXPECT_NE(result.error.find(errorPart), std::string::npos) << errorPart << " gave: " << result.error;
    // The error has to stay on one line even when the file it describes has many.
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
  }
}

class DropFileOnDisk : public ScratchDirectoryTest {};

TEST_F(DropFileOnDisk, FindsFileNamesInAnyLetterCase) {
  // Written in lower case and asked for in both cases below, which matters on a file system that
  // tells them apart.
  Write("door32.sys", Join(Door32("2", "7", "Ann", "", "100", "3"), "\r\n"));
  EXPECT_EQ(ReadDropFile(directory + "DOOR32.SYS").dropFile.node, 3);
  EXPECT_EQ(ReadDropFile(directory + "door32.sys").dropFile.node, 3);
  // A directory in place of a file name is searched for a drop file.
  EXPECT_EQ(ReadDropFile(directory).dropFile.node, 3);
  // The same directory without its closing slash must work too.
  EXPECT_EQ(ReadDropFile(directory.substr(0, directory.size() - 1)).error, "");
}

TEST_F(DropFileOnDisk, DirectoryPrefersDoor32) {
  // Alone in the directory, DOOR.SYS is found, here in mixed case. Adding DOOR32.SYS beside it
  // changes the choice.
  Write("Door.Sys", Join(DoorSys("COM1:", "4", "Carl", "50", "24", ""), "\r\n"));
  EXPECT_EQ(ReadDropFile(directory).dropFile.kind, DropFile::Kind::DoorSys);
  Write("DOOR32.SYS", Join(Door32("2", "7", "Ann", "", "100", "3"), "\r\n"));
  EXPECT_EQ(ReadDropFile(directory).dropFile.kind, DropFile::Kind::Door32);
}

TEST_F(DropFileOnDisk, MissingOrMalformedFileNamesThePath) {
  EXPECT_EQ(ReadDropFile(directory + "DOOR32.SYS").error,
            "cannot find the drop file " + directory + "DOOR32.SYS");
  EXPECT_EQ(ReadDropFile(directory).error, "cannot find the drop file " + directory);
  // Two lines only, so the file is found but refused. The error then puts the path before the
  // parser's own text.
  Write("DOOR32.SYS", "2\n7\n");
  EXPECT_EQ(ReadDropFile(directory + "DOOR32.SYS").error,
            directory + "DOOR32.SYS: DOOR32.SYS has 2 lines, 11 are needed");
}

struct MergeCase {
  const char* what;
  std::vector<std::string> dropLines;
  // The answer is passed to MergeDropFile instead of being looked up there, so the cases need no
  // open descriptor.
  bool handleIsSocket;
  // The options as the command line left them. The fields after it are what the merge must make of
  // them.
  HostOptions before;
  bool stdio;
  std::optional<int> remoteFd;
  bool telnet;
};

TEST(DropFile, ConnectionComesFromTheHandleUnlessOptionsGiveOne) {
  HostOptions none;
  HostOptions stdio;
  stdio.stdio = true;
  HostOptions fd;
  fd.remoteFd = 9;
  // With a socket, comm type 2 gives telnet and 1 a raw connection. Without one, comm types 0 and
  // 1 fall back to standard input and output. An explicit --remote-fd 9 or --stdio wins over
  // handle 7 and leaves telnet off although the comm type is 2. DOOR.SYS has no handle, so a COM
  // port means stdio, and COM0 sets no connection at all.
  const MergeCase cases[] = {
      {"telnet socket", Door32("2", "7", "A", "", "1", "1"), true, none, false, 7, true},
      {"raw socket", Door32("1", "7", "A", "", "1", "1"), true, none, false, 7, false},
      {"serial handle not a socket", Door32("1", "7", "A", "", "1", "1"), false, none, true, std::nullopt,
       false},
      {"local handle -1", Door32("0", "-1", "A", "", "1", "1"), false, none, true, std::nullopt, false},
      {"telnet handle not a socket with --stdio", Door32("2", "7", "A", "", "1", "1"), false, stdio, true,
       std::nullopt, false},
      {"--stdio beside a socket", Door32("2", "7", "A", "", "1", "1"), true, stdio, true, std::nullopt,
       false},
      {"--remote-fd beside a socket", Door32("2", "7", "A", "", "1", "1"), true, fd, false, 9, false},
      {"DOOR.SYS on a port", DoorSys("COM1:", "4", "C", "5", "24", ""), false, none, true, std::nullopt,
       false},
      {"DOOR.SYS local", DoorSys("COM0:", "4", "C", "5", "24", ""), false, none, false, std::nullopt, false},
  };
  for (const MergeCase& expected : cases) {
    DropFileResult result = ParseDropFile(Join(expected.dropLines, "\r\n"));
    ASSERT_EQ(result.error, "") << expected.what;
    // A copy, because none, stdio and fd each may serve several cases.
    HostOptions options = expected.before;
    EXPECT_EQ(MergeDropFile(result.dropFile, expected.handleIsSocket, options), "") << expected.what;
    EXPECT_EQ(options.stdio, expected.stdio) << expected.what;
    EXPECT_EQ(options.remoteFd, expected.remoteFd) << expected.what;
    EXPECT_EQ(options.telnet, expected.telnet) << expected.what;
  }
}

// A telnet handle that is no socket here cannot be the caller: the run is refused rather
// than talking to whatever standard output is.
TEST(DropFile, TelnetHandleThatIsNoSocketIsRefused) {
  for (const char* handle : {"7", "0", "-1"}) {
    DropFileResult result = ParseDropFile(Join(Door32("2", handle, "A", "", "1", "1"), "\r\n"));
    ASSERT_EQ(result.error, "");
    HostOptions options;
    // No socket and no --stdio. With --stdio given, the same comm type is accepted, as the case in
    // the table above shows.
    const std::string error = MergeDropFile(result.dropFile, false, options);
    EXPECT_NE(error.find("no open socket"), std::string::npos) << handle << ": " << error;
    // The refusal must not leave a connection half chosen in the options.
    EXPECT_FALSE(options.stdio) << handle;
    EXPECT_FALSE(options.remoteFd) << handle;
  }
}

TEST(DropFile, NameOptionPicksTheRealNameOrTheAlias) {
  DropFileResult result = ParseDropFile(Join(Door32("2", "7", "Ann Smith", "annie", "1", "1"), "\r\n"));
  ASSERT_EQ(result.error, "");
  const std::pair<HostOptions::Name, const char*> cases[] = {{HostOptions::Name::Real, "Ann Smith"},
                                                             {HostOptions::Name::Alias, "annie"}};
  for (const auto& [choice, expected] : cases) {
    HostOptions options;
    options.name = choice;
    MergeDropFile(result.dropFile, true, options);
    EXPECT_EQ(options.user, expected);
    // The 60 minutes that Door32 fills in by default, the same for either name.
    EXPECT_EQ(options.secondsLeft, 3600);
  }
}

// Line 4 names the BBS, and each has its ways: Synchronet puts the alias on line 7 unless the
// program is set to real names; WWIV shows aliases, writes comm type 0 for a telnet caller
// on a socket and seconds on line 9.
TEST(DropFile, TheBbsOnLineFourDecidesNamesTimeAndConnection) {
  using Name = HostOptions::Name;
  const std::string synchronet = "Synchronet BBS for Linux Version 3.22";
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::optional<Name> option;  // --name
    bool handleIsSocket;
    std::string user;
    std::optional<Name> convention;
    std::optional<int32_t> secondsLeft;
    std::optional<int> remoteFd;
    // Comm type 0 on a socket is telnet for WWIV but a raw connection for any other BBS.
    bool telnet;
  } cases[] = {
      {"Synchronet: the alias",
       {"0", "-1", "38400", synchronet, "1", "Ann Walker", "annw", "90", "60", "1", "1"},
       std::nullopt,
       false,
       "annw",
       Name::Alias,
       3600,
       std::nullopt,
       false},
      {"Synchronet: the program set to real names",
       {"0", "-1", "38400", synchronet, "1", "Ann Walker", "Ann Walker", "90", "60", "1", "1"},
       std::nullopt,
       false,
       "Ann Walker",
       Name::Real,
       3600,
       std::nullopt,
       false},
      {"Synchronet: --name real",
       {"0", "-1", "38400", synchronet, "1", "Ann Walker", "annw", "90", "60", "1", "1"},
       Name::Real,
       false,
       "Ann Walker",
       Name::Real,
       3600,
       std::nullopt,
       false},
      {"WWIV on the caller's socket",
       {"0", "4", "38400", "WWIV 5.9.0", "2", "Carl Dorn", "CARL DORN", "10", "480", "1", "2"},
       std::nullopt,
       true,
       "CARL DORN",
       Name::Alias,
       480,
       4,
       true},
      {"WWIV on a pty, --name real",
       {"0", "4", "38400", "WWIV 5.9.0", "2", "Carl Dorn", "CARL DORN", "10", "480", "1", "2"},
       Name::Real,
       false,
       "Carl Dorn",
       Name::Real,
       480,
       std::nullopt,
       false},
      {"any other BBS",
       {"0", "4", "38400", "Mystic BBS v1.12", "2", "Carl Dorn", "carl", "10", "8", "1", "2"},
       std::nullopt,
       true,
       "Carl Dorn",
       std::nullopt,
       480,
       4,
       false},
  };
  for (const auto& c : cases) {
    DropFileResult result = ParseDropFile(Join(c.lines, "\r\n"));
    ASSERT_EQ(result.error, "") << c.what;
    HostOptions options;
    // Set before the merge, which reads it to pick the name and then writes the choice back.
    options.name = c.option;
    EXPECT_EQ(MergeDropFile(result.dropFile, c.handleIsSocket, options), "") << c.what;
    EXPECT_EQ(options.user, c.user) << c.what;
    EXPECT_EQ(options.name, c.convention) << c.what;
    EXPECT_EQ(options.secondsLeft, c.secondsLeft) << c.what;
    EXPECT_EQ(options.remoteFd, c.remoteFd) << c.what;
    EXPECT_EQ(options.telnet, c.telnet) << c.what;
    // Needs no field of its own: in these cases stdio is on exactly when no descriptor was taken.
    EXPECT_EQ(options.stdio, !c.remoteFd) << c.what;
  }
}

TEST(DropFile, OptionsBesideItWin) {
  // The node is 4 and the level 50 in the file, so the 2 and 7 below can only come from the
  // options.
  DropFileResult result = ParseDropFile(Join(DoorSys("COM1:", "4", "Carl", "50", "23", ""), "\n"));
  ASSERT_EQ(result.error, "");
  HostOptions options;
  options.node = 2;
  options.level = 7;
  MergeDropFile(result.dropFile, false, options);
  EXPECT_EQ(options.node, 2);
  EXPECT_EQ(options.level, 7);
  EXPECT_EQ(options.user, "Carl");
  EXPECT_EQ(options.screenLines, 23);
  // A second merge over changed values, for the two fields that the first one filled from the
  // file.
  options.user = "Dora";
  options.screenLines = 25;
  MergeDropFile(result.dropFile, false, options);
  EXPECT_EQ(options.user, "Dora");
  EXPECT_EQ(options.screenLines, 25);
}

}  // namespace

namespace {

struct NameCase {
  const char* what;
  const char* written;
  // Cut to 35 characters: the long name has 39 and loses its last four.
  const char* shown;  // the data block's name, a message's first line
  const char* whole;  // whom the caller is, by name
};

// The UTF-8 pair C3 A9 becomes the single CP437 byte 0x82, and a byte that is CP437 already stays.
// A control byte is dropped from the shown name but leaves the whole name empty, so a caller with
// one is not identified by the name that remains.
const NameCase NameCases[] = {
    {"Cp437AsItIs", "Jos\x82", "Jos\x82", "Jos\x82"},
    {"Utf8AsCp437", "Jos\xC3\xA9", "Jos\x82", "Jos\x82"},
    {"ControlByteIsNoName", "B\x01ob", "Bob", ""},
    {"LongNameWholeButShownCut", "Alexander Maximilian von Hohenzollern-B",
     "Alexander Maximilian von Hohenzolle", "Alexander Maximilian von Hohenzollern-B"},
};

TEST(DropFile, TheCallerIsTheWholeNameInCp437) {
  for (const NameCase& test : NameCases) {
    SCOPED_TRACE(test.what);
    // The same text is written as real name and as alias, so both choices have to give the same
    // result.
    for (HostOptions::Name choice : {HostOptions::Name::Real, HostOptions::Name::Alias}) {
      DropFileResult result =
          ParseDropFile(Join(Door32("0", "0", test.written, test.written, "1", "1"), "\r\n"));
      ASSERT_EQ(result.error, "");
      HostOptions options;
      options.name = choice;
      MergeDropFile(result.dropFile, false, options);
      EXPECT_EQ(options.user, test.shown);
      EXPECT_EQ(options.wholeUser, test.whole);
    }
  }
}

}  // namespace
