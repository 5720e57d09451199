#include "message/message_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "message/exchange_lock.hpp"
#include "tests/message/message_test_support.hpp"

namespace fs = std::filesystem;

// ---- bytes and paths ----------------------------------------------------------------------

struct BytesCase {
  const char* name;
  int16_t line;
  const char* subject;
  const char* body;
  const char* expected;
};

TEST(MessageFileBytes, HeaderLinesAndBodyExactlyAsOnDisk) {
  const BytesCase cases[] = {
      {"Anna Berg", 4, "Hello", "first\nsecond", "Anna Berg on Line 04\r\nHello\r\nfirst\r\nsecond"},
      {"Bo", 123, "x", "", "Bo on Line 123\r\nx\r\n"},
      {"Bo", 5, "", "one\n", "Bo on Line 05\r\n\r\none\r\n"},
      {"Bo", 7, " (MESSAGE TO ALL)", "\n\nend", "Bo on Line 07\r\n (MESSAGE TO ALL)\r\n\r\n\r\nend"},
  };
  for (const BytesCase& c : cases) {
    EXPECT_EQ(MessageFileBytes(c.name, c.line, c.subject, c.body), c.expected) << c.body;
  }
}

TEST(MessageFileBytes, ToAllSuffixFollowsTheSendersLanguage) {
  const std::pair<int16_t, const char*> cases[] = {
      {1, " (MESSAGE TO ALL)"}, {2, " (NACHRICHT AN ALLE)"}, {3, ""}, {0, ""}, {-1, ""}};
  for (const auto& [language, suffix] : cases) EXPECT_STREQ(ToAllSuffix(language), suffix) << language;
}

TEST(MessageFilePath, NumberWithoutLeadingZerosAndNeverCutShort) {
  const std::string longDirectory = "/" + std::string(600, 'd') + "/";
  const std::pair<std::string, int> cases[] = {{"/bbs/", 3}, {"/bbs/", 12}, {"", 999}, {longDirectory, 7}};
  const char* const expected[] = {"/bbs/VELDRIN/VELDRIN.3", "/bbs/VELDRIN/VELDRIN.12", "VELDRIN/VELDRIN.999",
                                  nullptr};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::optional<std::string> path = MessageFilePath(cases[i].first, cases[i].second);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, expected[i] ? std::string(expected[i]) : longDirectory + "VELDRIN/VELDRIN.7");
  }
  EXPECT_FALSE(MessageFilePath(std::string("/bb\0s/", 6), 3).has_value());
}

// ---- writing ------------------------------------------------------------------------------

class MessageFileWrite : public ::testing::Test {
 protected:
  ScratchSystem system;
  std::string pathOf(int line) { return *MessageFilePath(system.directory(), line); }
};

TEST_F(MessageFileWrite, WritesTheBytesAndLeavesNoOtherFile) {
  ASSERT_EQ(WriteMessageFile(pathOf(3), "A on Line 01\r\nS\r\nbody"), 0);
  EXPECT_EQ(ReadBytes(pathOf(3)), "A on Line 01\r\nS\r\nbody");
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.3"});
}

TEST_F(MessageFileWrite, SecondSendToALineReplacesTheFirst) {
  ASSERT_EQ(WriteMessageFile(pathOf(2), "first, and longer than the second"), 0);
  ASSERT_EQ(WriteMessageFile(pathOf(2), "second"), 0);
  EXPECT_EQ(ReadBytes(pathOf(2)), "second");
}

TEST_F(MessageFileWrite, MissingVeldrinDirectoryIsReportedAndCreatesNothing) {
  fs::remove_all(system.messageDirectory());
  EXPECT_EQ(WriteMessageFile(pathOf(3), "text"), -1);
  EXPECT_FALSE(fs::exists(system.messageDirectory()));
}

TEST_F(MessageFileWrite, TargetThatCannotBeReplacedKeepsNothingHalfWritten) {
  fs::create_directory(pathOf(4));  // a directory in the file's place: the rename fails
  EXPECT_EQ(WriteMessageFile(pathOf(4), "text"), -1);
  EXPECT_TRUE(fs::is_directory(pathOf(4)));
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.4"});
}

// A write that fails part way (a file size limit; SIGXFSZ ignored so the write reports
// EFBIG instead of ending the process) must leave the earlier message exactly as it was.
TEST_F(MessageFileWrite, WriteFailingPartWayLeavesTheEarlierMessageIntact) {
  ASSERT_EQ(WriteMessageFile(pathOf(5), "earlier message"), 0);
  const std::string large(64 * 1024, 'x');
  int result = RunInChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    return WriteMessageFile(pathOf(5), large) == -1 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(pathOf(5)), "earlier message");
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.5"});
}

TEST_F(MessageFileWrite, AllLinesGetTheSameBytesAndOneFailureIsReported) {
  ASSERT_EQ(WriteMessageToAllLines(system.directory(), 8, "same"), 0);
  for (int line = 1; line <= 8; ++line) EXPECT_EQ(ReadBytes(pathOf(line)), "same") << line;
  EXPECT_FALSE(fs::exists(pathOf(9)));

  fs::create_directory(pathOf(9));
  EXPECT_EQ(WriteMessageToAllLines(system.directory(), 10, "again"), -1);
  EXPECT_EQ(ReadBytes(pathOf(8)), "again");
  EXPECT_EQ(ReadBytes(pathOf(10)), "again");
}

// More lines than one batch of files open at once: every batch is written, a failure in
// one batch spoils no other line, and no new file stays behind.
TEST_F(MessageFileWrite, AllOfManyLinesAcrossBatchesAndNoFileLeftBehind) {
  fs::create_directory(pathOf(200));
  EXPECT_EQ(WriteMessageToAllLines(system.directory(), 300, "many"), -1);
  for (int line = 1; line <= 300; ++line) {
    if (line != 200) {
      EXPECT_EQ(ReadBytes(pathOf(line)), "many") << line;
    }
  }
  EXPECT_TRUE(fs::is_directory(pathOf(200)));
  EXPECT_EQ(system.messageDirectoryNames().size(), 300u);
}

// Under any umask a message file is never writable by others, and no more than rw-rw-r--.
TEST_F(MessageFileWrite, FilesAreNeverWorldWritableWhateverTheUmask) {
  const std::pair<mode_t, mode_t> cases[] = {{0000, 0664}, {0002, 0664}, {0022, 0644}, {0077, 0600}};
  for (const auto& [mask, expected] : cases) {
    int result = RunInChild([&, mask = mask] {
      umask(mask);
      return WriteMessageFile(pathOf(1), "one") == 0 &&
                     WriteMessageToAllLines(system.directory(), 3, "all") == 0
                 ? 0
                 : 1;
    });
    ASSERT_EQ(result, 0);
    for (int line = 1; line <= 3; ++line) {
      EXPECT_EQ(fs::status(pathOf(line)).permissions(), static_cast<fs::perms>(expected))
          << mask << " " << line;
    }
  }
}

// A descriptor limit far below the number of lines: every line still gets the message, and
// the send reports success, so that nobody sends it twice.
TEST_F(MessageFileWrite, AllLinesUnderALowDescriptorLimitAreAllWrittenAndReportedSo) {
  for (rlim_t descriptors : {rlim_t{12}, rlim_t{40}}) {
    int result = RunInChild([&] {
      struct rlimit limit = {descriptors, descriptors};
      setrlimit(RLIMIT_NOFILE, &limit);
      return WriteMessageToAllLines(system.directory(), 300, "to all") == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << descriptors;
    for (int line = 1; line <= 300; ++line) ASSERT_EQ(ReadBytes(pathOf(line)), "to all") << line;
    EXPECT_EQ(system.messageDirectoryNames().size(), 300u);
    for (int line = 1; line <= 300; ++line) fs::remove(pathOf(line));
  }
}

// ---- reading ------------------------------------------------------------------------------

struct HeaderCase {
  std::string file;
  std::string sender;
  std::string subject;
  std::string body;
};

TEST_F(MessageFileWrite, HeaderLinesKeepTheirBreakAndTheBodyIsTheRest) {
  const std::string long80(80, 'n');
  const HeaderCase cases[] = {
      {"Bo on Line 05\r\nHi\r\nline one\r\nline two", "Bo on Line 05\n", "Hi\n", "line one\nline two"},
      {"Bo on Line 05\r\nHi\r\n", "Bo on Line 05\n", "Hi\n", ""},
      {"only a sender", "only a sender", "", ""},
      {"", "", "", ""},
      // a header line longer than 79 characters: its rest becomes the subject line
      {long80 + "\r\nSubject\r\nBody", std::string(79, 'n'), "n\n", "Subject\nBody"},
      {std::string(85, 'h') + "\r\nSubject\r\nBody", std::string(79, 'h'), "hhhhhh\n", "Subject\nBody"},
      {std::string(79, 'h') + "\r\nSubject\r\nBody", std::string(79, 'h'), "\n", "Subject\nBody"},
      {"Anna\r\nHi\r\na\rb\r\n", "Anna\n", "Hi\n", "a\rb\n"},
      {"Anna\nHi\nline one\nline two\n", "Anna\n", "Hi\n", "line one\nline two\n"},
      {MessageFileBytes("Bo", 5, "Re", "> quoted\n\n  two blanks\nlast"), "Bo on Line 05\n", "Re\n",
       "> quoted\n\n  two blanks\nlast"},
  };
  for (const HeaderCase& c : cases) {
    ASSERT_EQ(WriteMessageFile(pathOf(1), c.file), 0);
    WaitingMessage message;
    ASSERT_EQ(message.open(pathOf(1)), WaitingMessage::Found::Message);
    EXPECT_EQ(message.sender(), c.sender) << c.file;
    EXPECT_EQ(message.subject(), c.subject) << c.file;
    EXPECT_EQ(message.body(), c.body) << c.file;
  }
}

// The fullest body a window can hold is read whole; a file of any size beyond is read only
// that far.
TEST_F(MessageFileWrite, ReadsAtMostWhatTheWindowCanHold) {
  const std::string fullest =
      MessageFileBytes("Bo", 5, "Full", std::string(EditWindow::MaximumBufferSize - 1, '\n').c_str());
  ASSERT_EQ(WriteMessageFile(pathOf(1), fullest), 0);
  WaitingMessage message;
  ASSERT_EQ(message.open(pathOf(1)), WaitingMessage::Found::Message);
  EXPECT_EQ(message.rawBytes(), fullest);

  fs::resize_file(pathOf(1), uintmax_t{1} << 30);  // sparse: a gigabyte of NUL bytes
  ASSERT_EQ(message.open(pathOf(1)), WaitingMessage::Found::Message);
  EXPECT_EQ(message.rawBytes().size(), WaitingMessage::MaximumBytes);
}

TEST_F(MessageFileWrite, MissingFileOpensNothing) {
  WaitingMessage message;
  EXPECT_EQ(message.open(pathOf(6)), WaitingMessage::Found::Nothing);
  EXPECT_EQ(message.sender(), "");
  EXPECT_EQ(message.removeIfShown(), WaitingMessage::Removal::NothingThere);
}

TEST_F(MessageFileWrite, RemovesOnlyTheMessageThatWasShown) {
  ASSERT_EQ(WriteMessageFile(pathOf(2), "shown"), 0);
  WaitingMessage shown;
  ASSERT_EQ(shown.open(pathOf(2)), WaitingMessage::Found::Message);
  EXPECT_TRUE(shown.isCurrent());
  EXPECT_EQ(shown.removeIfShown(), WaitingMessage::Removal::Removed);
  EXPECT_FALSE(fs::exists(pathOf(2)));

  ASSERT_EQ(WriteMessageFile(pathOf(2), "shown"), 0);
  WaitingMessage reader;
  ASSERT_EQ(reader.open(pathOf(2)), WaitingMessage::Found::Message);
  ASSERT_EQ(WriteMessageFile(pathOf(2), "arrived while reading"), 0);
  EXPECT_FALSE(reader.isCurrent());
  EXPECT_EQ(reader.rawBytes(), "shown");
  EXPECT_EQ(reader.removeIfShown(), WaitingMessage::Removal::NewerKept);
  EXPECT_EQ(ReadBytes(pathOf(2)), "arrived while reading");
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.2"});

  WaitingMessage gone;
  ASSERT_EQ(gone.open(pathOf(2)), WaitingMessage::Found::Message);
  fs::remove(pathOf(2));
  EXPECT_EQ(gone.removeIfShown(), WaitingMessage::Removal::NothingThere);
}

// ---- putting a newer message back -----------------------------------------------------------

// How a filesystem takes the two ways of putting a file under a name without replacing: as
// the system does, or refused with an error (sshfs without hard links: EPERM; some network
// filesystems: EIO; most refuse a rename that must not replace with EINVAL). A client may also
// refuse with EEXIST for a name that another machine has removed, as long as it still
// remembers the name (GlusterFS's FUSE mounts).
struct PutBackCase {
  const char* name;
  int renameError;    // 0: the system's rename
  int linkError;      // 0: the system's link
  int staleRefusals;  // attempts refused with EEXIST first, though nothing is there
};

static void PrintTo(const PutBackCase& testCase, std::ostream* out) { *out << testCase.name; }

const PutBackCase PutBackCases[] = {
    {"RenameWithoutReplacing", 0, 0, 0},
    {"OnlyLink", EINVAL, 0, 0},
    {"NeitherRenameNorLinkWithEperm", EINVAL, EPERM, 0},
    {"NeitherRenameNorLinkWithEio", EINVAL, EIO, 0},
    {"RenameRefusedOnAStaleView", 0, 0, 2},
    {"LinkRefusedOnAStaleView", EINVAL, 0, 2},
};

// The stand-ins: before the first attempt to put back, an even newer message may arrive, as
// from a sender on another machine.
const PutBackCase* putBackCase = nullptr;
std::string arrivingPath;
std::string arrivingBytes;
int refusalsLeft = 0;

// A refusal as from a client's stale view: only while nothing is there in truth.
static bool RefusedOnAStaleView(const char* to) {
  if (refusalsLeft == 0 || MessageFileExists(to)) return false;
  --refusalsLeft;
  errno = EEXIST;
  return true;
}

static int StandInRename(const char* from, const char* to) {
  if (!arrivingBytes.empty()) WriteMessageFile(arrivingPath, arrivingBytes);
  if (putBackCase->renameError == 0 && RefusedOnAStaleView(to)) return -1;
  if (putBackCase->renameError != 0) {
    errno = putBackCase->renameError;
    return -1;
  }
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

static int StandInLink(const char* from, const char* to) {
  if (putBackCase->linkError == 0 && RefusedOnAStaleView(to)) return -1;
  if (putBackCase->linkError != 0) {
    errno = putBackCase->linkError;
    return -1;
  }
  return link(from, to);
}

const NoReplaceOperations StandIns = {StandInRename, StandInLink};

class PutBack : public MessageFileWrite, public ::testing::WithParamInterface<PutBackCase> {
 protected:
  void SetUp() override {
    putBackCase = &GetParam();
    SetNoReplaceOperations(&StandIns);
  }
  void TearDown() override {
    SetNoReplaceOperations(nullptr);
    arrivingBytes.clear();
  }
};

// Shown A, B arrived while it was read, and C may arrive while B is put back: whatever the
// filesystem refuses, the newest waits afterwards and nothing else is left.
TEST_P(PutBack, TheNewestMessageWaitsAndNothingIsReplaced) {
  for (bool newestArrives : {false, true}) {
    SCOPED_TRACE(newestArrives ? "C arrives during the put-back" : "nothing else arrives");
    ASSERT_EQ(WriteMessageFile(pathOf(4), "A on Line 01\r\nshown\r\n"), 0);
    WaitingMessage reader;
    ASSERT_EQ(reader.open(pathOf(4)), WaitingMessage::Found::Message);
    ASSERT_EQ(WriteMessageFile(pathOf(4), "B on Line 02\r\nnewer\r\n"), 0);
    arrivingPath = pathOf(4);
    arrivingBytes = newestArrives ? "C on Line 03\r\nnewest\r\n" : "";
    refusalsLeft = putBackCase->staleRefusals;
    EXPECT_EQ(reader.removeIfShown(), WaitingMessage::Removal::NewerKept);
    EXPECT_EQ(ReadBytes(pathOf(4)),
              newestArrives ? "C on Line 03\r\nnewest\r\n" : "B on Line 02\r\nnewer\r\n");
    EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.4"});
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, PutBack, ::testing::ValuesIn(PutBackCases),
                         [](const ::testing::TestParamInfo<PutBackCase>& each) { return each.param.name; });

// A message replaced through another machine's mount may keep its inode on this one: the
// bytes tell the shown message from a newer one. Here the newer bytes go into the very file
// that was read, as such a mount shows it.
TEST_F(MessageFileWrite, ANewerMessageInTheSameInodeIsKept) {
  ASSERT_EQ(WriteMessageFile(pathOf(2), "A on Line 01\r\nshown\r\n"), 0);
  WaitingMessage reader;
  ASSERT_EQ(reader.open(pathOf(2)), WaitingMessage::Found::Message);
  WriteBytes(pathOf(2), "B on Line 02\r\nnewer, in place\r\n");
  EXPECT_FALSE(reader.isCurrent());
  EXPECT_EQ(reader.removeIfShown(), WaitingMessage::Removal::NewerKept);
  EXPECT_EQ(ReadBytes(pathOf(2)), "B on Line 02\r\nnewer, in place\r\n");
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.2"});
}

// ---- the lock between machines ------------------------------------------------------------

// A sender renames its file into place only while it holds the lock, so a reader that puts a
// message back under the lock cannot be overtaken.
TEST_F(MessageFileWrite, ASenderWaitsForTheLockBeforeItsFileTakesThePlace) {
  std::thread sender;
  {
    ExchangeLock held(system.messageDirectory() + "/");
    ASSERT_TRUE(held.isHeld());
    sender = std::thread([&] { EXPECT_EQ(WriteMessageFile(pathOf(3), "waited"), 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(pathOf(3)));
  }
  sender.join();
  EXPECT_EQ(ReadBytes(pathOf(3)), "waited");
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.3"});
}

// A lock its holder left behind when it crashed (or anything else in its place) holds a send
// up for a few seconds, not for good, and is gone afterwards.
TEST_F(MessageFileWrite, ALockLeftByACrashedHolderIsBrokenAfterAFewSeconds) {
  const std::string lock = system.messageDirectory() + "/VELDRIN.LCK";
  const std::pair<const char*, std::function<void()>> leftovers[] = {
      {"a crashed holder's lock", [&] { WriteBytes(lock, "0000004242-00000000-0123456789abcdef"); }},
      {"an empty lock", [&] { WriteBytes(lock, ""); }},
      {"a symlink", [&] { fs::create_symlink("/nowhere", lock); }},
  };
  for (const auto& [name, leave] : leftovers) {
    leave();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(WriteMessageFile(pathOf(1), "after the crash"), 0) << name;
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_LT(waited, ExchangeLock::StaleAfter + std::chrono::seconds(2)) << name;
    EXPECT_EQ(ReadBytes(pathOf(1)), "after the crash") << name;
    EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.1"}) << name;
  }
}
