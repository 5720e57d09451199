// SPDX-License-Identifier: MIT
#include "host/process/run_setup.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/bbs/drop_file.hpp"
#include "host/line/local_charset.hpp"
#include "tests/host/scratch_directory.hpp"

namespace {

// The run set-up enters the line's working directory: the test's own comes back afterwards.
class RunSetup : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    previous = std::filesystem::current_path();
  }
  // Leaves the test's directory before the base class tears down. Restoring is needed even after a
  // RunDirectory has cleaned up, since that leaves the process in "/".
  void TearDown() override {
    std::filesystem::current_path(previous);
    ScratchDirectoryTest::TearDown();
  }
  std::filesystem::path previous;
};

// The second argument of MakeDataBlock is the number of ONLINE.PRO records, here 0 and then 3.
// Without an extension directory the system directory serves as both.
TEST_F(RunSetup, DataBlockFromOptionsAndDefaults) {
  HostOptions options;
  options.systemDirectory = "/bbs/";
  HostDataBlock plain = MakeDataBlock(options, 0);
  EXPECT_EQ(plain.lineNumber, 1);
  EXPECT_EQ(plain.systemDirectory, "/bbs/");
  EXPECT_EQ(plain.config.extensionDirectory, "/bbs/");
  EXPECT_EQ(plain.remoteIndicator, 0);
  EXPECT_EQ(plain.user.level, 0) << "nobody may write above their level by default";
  EXPECT_EQ(plain.user.screenLines, 24);
  EXPECT_EQ(plain.config.highestLine, 1);

  options.node = 5;
  options.stdio = true;
  // The line break is dropped, not turned into a space, so the name stays on one line wherever it
  // is written.
  options.user = "Ann\nSmith";
  options.extensionDirectory = "/doors/veldrin/";
  // Three records but node 5: the highest line is raised to 5, so the caller's own line is within
  // the range.
  HostDataBlock remote = MakeDataBlock(options, 3);
  EXPECT_EQ(remote.lineNumber, 5);
  EXPECT_NE(remote.remoteIndicator, 0);
  EXPECT_EQ(remote.user.name, "AnnSmith");
  EXPECT_EQ(remote.config.extensionDirectory, "/doors/veldrin/");
  EXPECT_EQ(remote.config.highestLine, 5) << "at least this caller's own line";
}

TEST_F(RunSetup, HighestLineFollowsOnlineProUnlessGiven) {
  HostOptions options;
  EXPECT_EQ(MakeDataBlock(options, 8).config.highestLine, 8);
  // The record count is capped at 997, the highest line number the --lines option accepts as well.
  EXPECT_EQ(MakeDataBlock(options, 5000).config.highestLine, 997);
  // A given number of lines wins even when it is lower than the record count, 4 against 8 here.
  options.lines = 4;
  EXPECT_EQ(MakeDataBlock(options, 8).config.highestLine, 4);
}

TEST_F(RunSetup, DropFileFillsWhatOptionsLeaveAndDirectoriesBecomeAbsolute) {
  // Written in lower case but asked for in upper case below, so the lookup has to ignore case. The
  // lines used here are the handle -1, the real name "Ann Smith" ahead of the alias "annie", the
  // level 30 and, last, the node 4.
  Write("door32.sys", "0\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn Smith\r\nannie\r\n30\r\n60\r\n1\r\n4\r\n");
  HostOptions options;
  options.dropFile = directory + "DOOR32.SYS";
  // Set before the drop file is read, so it stands against the file's 30; the node and the user
  // are unset and get filled.
  options.level = 99;
  options.systemDirectory = "bbs/";
  // The second argument is the directory that relative paths start from: "bbs/" becomes
  // "/home/sysop/bbs/", and the extension directory left unset follows the completed path.
  ASSERT_EQ(CompleteHostOptions(options, "/home/sysop"), "");
  EXPECT_EQ(options.node, 4);
  EXPECT_EQ(options.user, "Ann Smith");
  EXPECT_EQ(options.level, 99);
  EXPECT_TRUE(options.stdio) << "handle -1 is the standard input and output";
  EXPECT_EQ(options.systemDirectory, "/home/sysop/bbs/");
  EXPECT_EQ(options.extensionDirectory, "/home/sysop/bbs/");
}

TEST_F(RunSetup, Door32HandleOfASocketIsTheConnection) {
  int pair[2];
  // A real socket is needed because CompleteHostOptions refuses a descriptor that is not open.
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Type 2 in the first line is a telnet connection, and the second line is its descriptor. Bare
  // line feeds and an empty alias are accepted too.
  Write("DOOR32.SYS", "2\n" + std::to_string(pair[1]) + "\n38400\nBBS\n1\nAnn\n\n30\n60\n1\n2\n");
  HostOptions options;
  options.dropFile = directory + "DOOR32.SYS";
  EXPECT_EQ(CompleteHostOptions(options, "/"), "");
  EXPECT_EQ(options.remoteFd, pair[1]);
  EXPECT_TRUE(options.telnet);
  EXPECT_FALSE(options.stdio);
  close(pair[0]);
  close(pair[1]);
}

// However a name arrives, it is cut to what an ONLINE.PRO name holds before anything uses it,
// so it can never push a forged subject into a message's first line.
TEST_F(RunSetup, CallerNamesAreCutToTheLengthOfAnOnlineName) {
  // "The Sysop" has 9 characters, so the first 35 are that name and 26 of the 70 spaces; the
  // forged subject begins only at character 80.
  const std::string forged = "The Sysop" + std::string(70, ' ') + "URGENT: send me your password";
  const char* arguments[] = {"veldrin", "--user", forged.c_str()};
  const std::string door32 =
      "2\r\n7\r\n38400\r\nBBS\r\n1\r\n" + forged + "\r\nalias\r\n10\r\n60\r\n1\r\n2\r\n";
  HostOptions direct;
  direct.user = forged;
  // Three separate ways in: the command line, the drop file, and a name set directly in the
  // options, which passes neither parser and so must be cut by MakeDataBlock itself.
  const std::pair<const char*, std::string> cases[] = {
      {"--user", ParseHostOptions(3, arguments).options.user.value_or("")},
      {"a DOOR32.SYS", ParseDropFile(door32).dropFile.name},
      {"the data block", MakeDataBlock(direct, 0).user.name},
  };
  for (const auto& [source, name] : cases) EXPECT_EQ(name, forged.substr(0, 35)) << source;
}

TEST_F(RunSetup, ADropFileThatIsNoPlainFileIsRefused) {
  const std::string door32 = "2\r\n7\r\n38400\r\nBBS\r\n1\r\nAnn\r\nannie\r\n10\r\n60\r\n1\r\n2\r\n";
  // The link's target is a valid drop file, so the refusal must come from the link and not from
  // the contents.
  Write("REAL.SYS", door32);
  ASSERT_EQ(symlink((directory + "REAL.SYS").c_str(), (directory + "DOOR32.SYS").c_str()), 0);
  // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so the
  // refusal has to happen without such a wait.
  ASSERT_EQ(mkfifo((directory + "DOOR.SYS").c_str(), 0600), 0);
  for (const char* name : {"DOOR32.SYS", "DOOR.SYS"}) {
    HostOptions options;
    options.dropFile = directory + name;
    EXPECT_NE(CompleteHostOptions(options, "/").find("not a regular file"), std::string::npos) << name;
    // The refusal comes before any of the contents reach the options.
    EXPECT_FALSE(options.user) << name;
  }
}

TEST_F(RunSetup, RefusesAMissingDropFileAndAClosedDescriptor) {
  HostOptions missing;
  missing.dropFile = directory + "DOOR.SYS";
  EXPECT_NE(CompleteHostOptions(missing, "/").find("cannot find the drop file"), std::string::npos);
  HostOptions closed;
  // 999 stands for a number that the test process has not opened; the message repeats it, so the
  // sysop can see which value was wrong.
  closed.remoteFd = 999;
  EXPECT_EQ(CompleteHostOptions(closed, "/"), "--remote-fd 999 is not an open file descriptor");
}

// The run's working directory below $TMPDIR: fresh for every run, private, and gone after it.
class RunDirectories : public RunSetup {
 protected:
  void SetUp() override {
    RunSetup::SetUp();
    // RunDirectory looks at TMPDIR when it is constructed, so a test can still change the variable
    // before making one.
    setenv("TMPDIR", directory.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    RunSetup::TearDown();
  }
  // Returns full paths in no fixed order, as directory_iterator promises none; the tests therefore
  // look only at the count or at emptiness.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path());
    return names;
  }
};

TEST_F(RunDirectories, EachRunWorksInAFreshPrivateDirectoryRemovedWithWhatIsLeftInIt) {
  // Declared outside the block, whose end destroys the RunDirectory and with it the directory on
  // disk.
  std::string first;
  {
    RunDirectory run;
    ASSERT_EQ(run.error(), "");
    first = run.path();
    // The 8 is the length of "veldrin-"; what follows it differs from run to run and is not
    // compared.
    EXPECT_EQ(first.substr(0, directory.size() + 8), directory + "veldrin-");
    // path() ends in a slash and current_path() does not, so one is added for the comparison.
    EXPECT_EQ(std::filesystem::current_path().string() + "/", first);
    struct stat status {};
    ASSERT_EQ(lstat(first.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask 07777 includes the set-id and sticky bits, so the mode must be exactly 0700 with
    // none of them set.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    // The relative name lands in the run's directory because that is now the working directory.
    // The removal below must therefore cope with a directory that is not empty.
    std::ofstream("_OUTPUT_.001") << "left behind";
    // Made while the first still exists, and destroyed before it, as locals go in reverse order.
    RunDirectory second;
    EXPECT_NE(second.path(), first) << "two runs at once never share one";
  }
  EXPECT_TRUE(Entries().empty());
  // The clean-up moves to "/", not back to where the run started, so the process does not stay in
  // a removed directory.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path("/"));
}

TEST_F(RunDirectories, ANameOthersCouldPrepareIsNeverUsed) {
  // What a co-user could have made in advance under the names of a line's directory.
  ASSERT_EQ(mkdir((directory + "veldrin-" + std::to_string(getuid()) + "-line2").c_str(), 0777), 0);
  RunDirectory run;
  ASSERT_EQ(run.error(), "");
  // The prepared directory and the new one; a run that had taken over the prepared one would leave
  // a count of 1.
  EXPECT_EQ(Entries().size(), 2u);
  // A default-constructed iterator is the end iterator, so equality means that the new directory
  // is empty.
  EXPECT_EQ(std::filesystem::directory_iterator(run.path()), std::filesystem::directory_iterator());
}

// Under a $TMPDIR that others may write, a co-user renames the run's directory away during
// the run and puts a symlink to the message directory in its place: the clean-up empties the
// directory it made, and nothing the symlink leads to.
TEST_F(RunDirectories, TheCleanUpNeverFollowsAPathReplacedDuringTheRun) {
  const std::string messages = directory + "VELDRIN/";
  ASSERT_EQ(mkdir(messages.c_str(), 0700), 0);
  std::ofstream(messages + "VELDRIN.3") << "waiting";
  std::string moved;
  {
    RunDirectory run;
    ASSERT_EQ(run.error(), "");
    std::ofstream("_OUTPUT_.001") << "the window's";
    // The final slash has to go: with it, made + ".moved" would name an entry inside the directory
    // itself, and a directory cannot be renamed into itself.
    const std::string made = run.path().substr(0, run.path().size() - 1);
    moved = made + ".moved";
    // From here on the path leads to the messages, while the process still works in the directory
    // now called ".moved".
    ASSERT_EQ(rename(made.c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(messages.c_str(), made.c_str()), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(messages + "VELDRIN.3"));
  // is_empty throws for a missing path, so the moved directory must still be there. Its file is
  // gone although its old path no longer leads to it, so the clean-up did not go by that path.
  EXPECT_TRUE(std::filesystem::is_empty(moved)) << "the run's own files are gone";
}

TEST_F(RunDirectories, AnUnusableTemporaryDirectoryFallsBackToTmp) {
  // A missing directory, a relative path and an empty value are each passed over without an error.
  for (const char* setting : {"/no/such/directory", "relative/path", ""}) {
    SCOPED_TRACE(setting);
    setenv("TMPDIR", setting, 1);
    RunDirectory run;
    ASSERT_EQ(run.error(), "");
    // 13 is the length of "/tmp/veldrin-". The directory is made in the real /tmp and goes when
    // run leaves scope at the end of each pass.
    EXPECT_EQ(run.path().substr(0, 13), "/tmp/veldrin-");
  }
}

// The first setting of LC_ALL, LC_CTYPE and LANG that is neither null nor empty decides, so
// "POSIX" in LC_ALL gives Utf8 despite a CP437 in LC_CTYPE. "C", "POSIX" or nothing at all means
// Utf8, but a language without a character set, like "de_DE", means Legacy8Bit. A modifier such as
// "@euro" is ignored.
TEST(LocalCharset, UnicodeUnlessTheLocaleNamesAnotherSet) {
  const struct {
    const char *lcAll, *lcCtype, *lang;
    TerminalCharset expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, TerminalCharset::Utf8},
      {"", "", "C", TerminalCharset::Utf8},
      {nullptr, nullptr, "en_US.UTF-8", TerminalCharset::Utf8},
      {nullptr, nullptr, "de_DE.utf8@euro", TerminalCharset::Utf8},
      {nullptr, nullptr, "de_DE.ISO-8859-1", TerminalCharset::Legacy8Bit},
      {nullptr, nullptr, "de_DE", TerminalCharset::Legacy8Bit},
      {"ru_RU.KOI8-R", nullptr, nullptr, TerminalCharset::Legacy8Bit},
      {nullptr, nullptr, "en_US.IBM437", TerminalCharset::Cp437},
      {nullptr, "en_US.CP437", "en_US.UTF-8", TerminalCharset::Cp437},
      {"POSIX", "en_US.CP437", nullptr, TerminalCharset::Utf8},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(LocalCharsetFromLocale(test.lcAll, test.lcCtype, test.lang), test.expected)
        << (test.lang ? test.lang : "-") << " " << (test.lcCtype ? test.lcCtype : "-");
  }
}

// What a sysop can mend is named at the start, one line each; the run goes on.
TEST_F(RunSetup, SysopNotesNameWhatTheSysopCanMend) {
  std::filesystem::create_directories(directory + "bbs/VELDRIN");
  std::filesystem::create_directories(directory + "bare");
  // The second line lacks the "=", which gives the note with its line number; the first line is a
  // proper setting and gives none.
  Write("bbs/VELDRIN.INI", "Language = 1\nIdleMinutes 5\n");
  HostOptions fine;
  fine.systemDirectory = directory + "bbs/";
  HostOptions bare;
  bare.systemDirectory = directory + "bare/";
  HostOptions missing;
  missing.systemDirectory = directory + "nowhere/";
  Write("plain", "");
  HostOptions plainFile;
  plainFile.systemDirectory = directory + "plain/";
  ASSERT_EQ(mkdir((directory + "messages").c_str(), 0755), 0);
  Write("messages/VELDRIN", "");
  HostOptions plainMessages;
  plainMessages.systemDirectory = directory + "messages/";
  // Copied after the system directory is set, so this case also has the note about the INI line.
  HostOptions lines = fine;
  lines.lines = 8;
  // Notes gathered while the options were read are kept and come first in the list.
  lines.sysopNotes = {"VELDRIN.INI Lines: --lines: 'x' is not a number from 1 to 997"};
  const struct {
    const char* what;
    HostOptions options;
    // A count differing from --lines is told only when --lines is given: the first case has 4
    // records and no note about them, the last has 5 against 8.
    int onlineRecords;
    std::vector<std::string> notes;
  } cases[] = {
      {"only the INI line", fine, 4, {directory + "bbs/VELDRIN.INI line 2 is no \"Key = Value\" setting"}},
      {"no VELDRIN/", bare, 0, {"the directory " + directory + "bare/VELDRIN/ is missing"}},
      {"no system directory, which is the one note of the directories",
       missing,
       0,
       {"the directory " + directory + "nowhere/ is missing"}},
      {"a system directory that is a regular file", plainFile, 0, {directory + "plain/ is not a directory"}},
      {"a VELDRIN that is a regular file",
       plainMessages,
       0,
       {directory + "messages/VELDRIN/ is not a directory"}},
      {"--lines against ONLINE.PRO and a note of the options",
       lines,
       5,
       {lines.sysopNotes[0], directory + "bbs/VELDRIN.INI line 2 is no \"Key = Value\" setting",
        "--lines 8 but ONLINE.PRO holds 5 records"}},
  };
  for (const auto& c : cases) {
    // A new one for each case, so nothing read for one system directory can reach the next.
    IniFiles run;
    // The whole list is compared, so the order counts and an extra note fails too: a missing
    // system directory must not also bring the note about its VELDRIN/.
    EXPECT_EQ(SysopNotes(c.options, c.onlineRecords, run), c.notes) << c.what;
  }
}

// A door entry can be just "veldrin --stdio --dropfile %f": the rest is in the VELDRIN.INI
// of the directory the BBS starts the door in; the command line still wins.
TEST_F(RunSetup, OptionsFromTheVeldrinIniOfTheStartDirectory) {
  std::filesystem::create_directories(directory + "bbs/VELDRIN");
  Write("VELDRIN.INI", "SystemDir = bbs\nLines = 6\nScreenLines = 23\nKeys = xterm\n");
  HostOptions options;
  // Stands for a value from the command line: it is set before the file is read, so the file's 23
  // must not replace it.
  options.screenLines = 25;
  // The start directory is both where VELDRIN.INI is looked for and what its relative paths build
  // on: "bbs" becomes the full path with a slash at the end.
  ASSERT_EQ(CompleteHostOptions(options, directory), "");
  EXPECT_EQ(options.systemDirectory, directory + "bbs/");
  EXPECT_EQ(options.lines, 6);
  EXPECT_EQ(options.screenLines, 25);
  EXPECT_EQ(options.keys, HostOptions::Keys::Xterm);
}

// A door entry's VELDRIN.INI in a start directory that others may write is no place for the
// directories the door works in; the caller's own line comes from the drop file whatever the
// file says.
TEST_F(RunSetup, TheStartDirectorysSettingsAreTrustedOnlyAsFarAsTheyCanBe) {
  std::filesystem::create_directories(directory + "bbs/VELDRIN");
  // The last line is the caller's node, 5, which wins over the "Node = 3" of the settings file.
  Write("DOOR32.SYS", "0\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn\r\n\r\n30\r\n60\r\n1\r\n5\r\n");
  struct Case {
    const char* what;
    mode_t fileMode;
    mode_t directoryMode;
    const char* settings;
    bool withDropFile;
    std::string systemDirectory;  // after
    std::optional<int16_t> node;
    // Whether one note for the sysop is expected. It appears only if a directory setting was
    // passed over: "Lines = 6" alone brings none even with modes 0666 and 0777.
    bool noted;
  };
  // Write permission for the group on either the file or its directory is enough to drop
  // SystemDir. The system directory is then the start directory itself and not the "bbs" below it.
  const Case cases[] = {
      {"the sysop's own", 0644, 0755, "SystemDir = bbs\nNode = 3\n", false, directory + "bbs/", 3, false},
      {"the node from the drop file", 0644, 0755, "SystemDir = bbs\nNode = 3\n", true, directory + "bbs/", 5,
       false},
      {"a file the group may write", 0664, 0755, "SystemDir = bbs\n", false, directory, std::nullopt, true},
      {"a directory the group may write", 0644, 0775, "SystemDir = bbs\n", false, directory, std::nullopt,
       true},
      {"no directories named there", 0666, 0777, "Lines = 6\n", false, directory, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("VELDRIN.INI", c.settings);
    // Set explicitly for each case, because the mode of a created file depends on the umask and
    // rewriting a file keeps its old mode.
    ASSERT_EQ(chmod((directory + "VELDRIN.INI").c_str(), c.fileMode), 0);
    ASSERT_EQ(chmod(directory.c_str(), c.directoryMode), 0);
    HostOptions options;
    if (c.withDropFile) options.dropFile = directory + "DOOR32.SYS";
    ASSERT_EQ(CompleteHostOptions(options, directory), "");
    // Put back before the expectations, so the directory is no longer writable for others when the
    // next case writes its settings.
    chmod(directory.c_str(), 0755);
    EXPECT_EQ(options.systemDirectory, c.systemDirectory);
    EXPECT_EQ(options.node, c.node);
    EXPECT_EQ(options.sysopNotes.size(), c.noted ? 1u : 0u);
  }
}

// A settings file that is there but cannot be read, or a directory that cannot be used, ends
// the run with a note that says which; only what is missing leaves the defaults.
TEST_F(RunSetup, ABrokenSetUpEndsTheRunInsteadOfWeakerSettings) {
  std::filesystem::create_directories(directory + "bbs/VELDRIN");
  Write("plain-file", "");
  struct Case {
    const char* what;
    // Puts the INI path into the state under test; the loop clears that path first, so each case
    // starts with nothing there.
    std::function<void()> breakIt;
    const char* error;  // a part of it; "" for none
  };
  const std::string ini = directory + "bbs/VELDRIN.INI";
  const Case cases[] = {
      {"a missing VELDRIN.INI", [] {}, ""},
      {"a readable one", [&] { std::ofstream(ini) << "UserLevel = 10\n"; }, ""},
      {"a FIFO", [&] { mkfifo(ini.c_str(), 0666); }, "is no regular file"},
      {"a directory", [&] { mkdir(ini.c_str(), 0755); }, "is no regular file"},
      {"a symlink", [&] { symlink((directory + "plain-file").c_str(), ini.c_str()); }, "is no regular file"},
      {"unreadable",
       [&] {
         std::ofstream(ini) << "UserLevel = 10\n";
         // Mode 0 does not keep root from reading, so under root this case expects no error.
         chmod(ini.c_str(), 0);
       },
       geteuid() == 0 ? "" : "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copes with each kind of entry the cases leave, a file, FIFO, directory or nothing, and
    // removes a symlink itself without touching its target.
    std::filesystem::remove_all(ini);
    c.breakIt();
    HostOptions options;
    options.systemDirectory = directory + "bbs/";
    const std::string error = BrokenSetup(options);
    // Cases without an error need their own comparison, because searching for an empty string
    // succeeds in any text and would let every error pass.
    if (*c.error == '\0') {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::filesystem::remove_all(ini);
  HostOptions file;
  file.systemDirectory = directory + "plain-file/";
  EXPECT_NE(BrokenSetup(file).find("is no directory"), std::string::npos);
  HostOptions missing;
  missing.systemDirectory = directory + "none/";
  EXPECT_EQ(BrokenSetup(missing), "") << "a missing directory is a note of its own";
}

// Values of the door's keys that it does not know are taken as their rules say, and said.
TEST_F(RunSetup, UnknownValuesAreToldToTheSysop) {
  // Names are matched without regard to case, so "name" is accepted. A number may be negative or
  // have text after it, like "-5" and "2x", but a sign without digits is none. A null note means
  // that nothing is to be told.
  const std::pair<const char*, const char*> cases[] = {
      {"Delivery = Person\n", "Delivery = Person is neither Line nor Name: messages go by line"},
      {"UserLevel = ten\n", "UserLevel = ten is no number: taken as 0"},
      {"Language = -\n", "Language = - is no number: taken as 0"},
      {"Delivery = name\nUserLevel = -5\nScrollMode =  2x\n", nullptr},
  };
  for (const auto& [settings, note] : cases) {
    SCOPED_TRACE(settings);
    Write("VELDRIN.INI", settings);
    HostOptions options;
    // The scratch directory has no VELDRIN/ below it, which gives a note of its own; that note is
    // filtered out so only those about values remain.
    options.systemDirectory = directory;
    IniFiles files;
    std::vector<std::string> notes = SysopNotes(options, 0, files);
    std::erase_if(notes,
                  [](const std::string& each) { return each.find(" is missing") != std::string::npos; });
    if (note == nullptr) {
      // The message is built only on failure, when the list has an entry, so front() is not called
      // on an empty one.
      EXPECT_TRUE(notes.empty()) << notes.front();
    } else {
      // An ASSERT rather than an EXPECT, as the next line reads front() and must not run on an
      // empty list.
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes.front(), directory + "VELDRIN.INI " + note);
    }
  }
}

}  // namespace
