#include "host/run_setup.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/local_charset.hpp"
#include "host/poll_pacer.hpp"
#include "tests/host/scratch_directory.hpp"

namespace {

// The run set-up enters the line's working directory: the test's own comes back afterwards.
class RunSetup : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    previous = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    ScratchDirectoryTest::TearDown();
  }
  std::filesystem::path previous;
};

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
  options.user = "Ann\nSmith";
  options.extensionDirectory = "/doors/veldrin/";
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
  EXPECT_EQ(MakeDataBlock(options, 5000).config.highestLine, 997);
  options.lines = 4;
  EXPECT_EQ(MakeDataBlock(options, 8).config.highestLine, 4);
}

TEST_F(RunSetup, DropFileFillsWhatOptionsLeaveAndDirectoriesBecomeAbsolute) {
  Write("door32.sys", "0\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn Smith\r\nannie\r\n30\r\n60\r\n1\r\n4\r\n");
  HostOptions options;
  options.dropFile = directory + "DOOR32.SYS";
  options.level = 99;
  options.systemDirectory = "bbs/";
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
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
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

TEST_F(RunSetup, RefusesAMissingDropFileAndAClosedDescriptor) {
  HostOptions missing;
  missing.dropFile = directory + "DOOR.SYS";
  EXPECT_NE(CompleteHostOptions(missing, "/").find("cannot find the drop file"), std::string::npos);
  HostOptions closed;
  closed.remoteFd = 999;
  EXPECT_EQ(CompleteHostOptions(closed, "/"), "--remote-fd 999 is not an open file descriptor");
}

TEST_F(RunSetup, EachLineWorksInItsOwnDirectory) {
  ASSERT_EQ(mkdir((directory + "VELDRIN").c_str(), 0755), 0);
  ASSERT_EQ(EnterLineDirectory(directory, 3), "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(directory + "VELDRIN/WORK.3"));
  ASSERT_EQ(EnterLineDirectory(directory, 4), "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(directory + "VELDRIN/WORK.4"));
}

TEST_F(RunSetup, UnwritableSystemDirectoryFallsBackToTheTemporaryDirectory) {
  Write("VELDRIN", "a file where the directory should be");
  setenv("TMPDIR", directory.c_str(), 1);
  EXPECT_EQ(EnterLineDirectory(directory, 2), "");
  unsetenv("TMPDIR");
  std::string expected = directory + "veldrin-" + std::to_string(getuid()) + "-line2";
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(expected));
  struct stat status {};
  ASSERT_EQ(stat(expected.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(RunSetup, AMissingMessageDirectoryIsNeverCreated) {
  setenv("TMPDIR", directory.c_str(), 1);
  EXPECT_EQ(EnterLineDirectory(directory, 2), "");
  unsetenv("TMPDIR");
  EXPECT_FALSE(std::filesystem::exists(directory + "VELDRIN"));
  EXPECT_EQ(std::filesystem::current_path(),
            std::filesystem::path(directory + "veldrin-" + std::to_string(getuid()) + "-line2"));
}

TEST_F(RunSetup, RefusesAFallbackDirectoryOthersCanWrite) {
  Write("VELDRIN", "x");
  std::string planted = directory + "veldrin-" + std::to_string(getuid()) + "-line2";
  ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
  chmod(planted.c_str(), 0777);
  setenv("TMPDIR", directory.c_str(), 1);
  EXPECT_NE(EnterLineDirectory(directory, 2), "");
  unsetenv("TMPDIR");
}

TEST(LocalCharset, UnicodeUnlessTheLocaleNamesAnotherSet) {
  const struct {
    const char *lcAll, *lcCtype, *lang;
    TerminalCharset expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, TerminalCharset::Utf8},
      {"", "", "C", TerminalCharset::Utf8},
      {nullptr, nullptr, "en_US.UTF-8", TerminalCharset::Utf8},
      {nullptr, nullptr, "de_DE.utf8@euro", TerminalCharset::Utf8},
      {nullptr, nullptr, "de_DE.ISO-8859-1", TerminalCharset::Cp437},
      {nullptr, nullptr, "de_DE", TerminalCharset::Cp437},
      {nullptr, "en_US.CP437", "en_US.UTF-8", TerminalCharset::Cp437},
      {"POSIX", "en_US.CP437", nullptr, TerminalCharset::Utf8},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(LocalCharsetFromLocale(test.lcAll, test.lcCtype, test.lang), test.expected)
        << (test.lang ? test.lang : "-") << " " << (test.lcCtype ? test.lcCtype : "-");
  }
}

TEST(PollPacer, BriefWaitsUntilALongQuietThenLongerUntilInput) {
  PollPacer pacer;
  uint64_t total = 0;
  for (uint32_t poll = 0; poll < 1000; ++poll) total += pacer.nextEmptyWait();
  EXPECT_EQ(total, 1000u * PollPacer::BriefWaitMicroseconds) << "a thousand empty polls take about 0.1 s";
  for (uint32_t poll = 1000; poll < PollPacer::QuietAfterPolls; ++poll) pacer.nextEmptyWait();
  EXPECT_EQ(pacer.nextEmptyWait(), PollPacer::QuietWaitMicroseconds);
  EXPECT_EQ(pacer.nextEmptyWait(), PollPacer::QuietWaitMicroseconds);
  pacer.inputArrived();
  EXPECT_EQ(pacer.nextEmptyWait(), PollPacer::BriefWaitMicroseconds);
}

}  // namespace
