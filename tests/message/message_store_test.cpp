// SPDX-License-Identifier: MIT
#include "message/message_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "base/file_bytes.hpp"
#include "host/testing/test_host.hpp"
#include "message/exchange_calls.hpp"
#include "message/exchange_lock.hpp"
#include "tests/message/message_test_support.hpp"

namespace fs = std::filesystem;

// A suffix of UniqueSuffix's from a process of this machine that has ended.
static std::string SuffixOfADeadProcess() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "";
  pid_t child = fork();
  if (child == 0) {
    const std::string suffix = UniqueSuffix();
    _exit(write(pipeEnds[1], suffix.data(), suffix.size()) == static_cast<ssize_t>(suffix.size()) ? 0 : 1);
  }
  close(pipeEnds[1]);
  char buffer[128] = {};
  const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer - 1);
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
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

// Under any umask a message file is for its owner and the BBS's group alone: no more than
// rw-rw----, never readable by other local users.
TEST_F(MessageFileWrite, FilesAreNeverWorldWritableWhateverTheUmask) {
  const std::pair<mode_t, mode_t> cases[] = {{0000, 0660}, {0002, 0660}, {0022, 0640}, {0077, 0600}};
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

// A server that refuses a send's rename into place, and the removal of the unplaced file
// of line 2 (its ".new") as long as another client holds it open.
static int RefusedRename(int, const char*, int, const char*) {
  errno = EACCES;
  return -1;
}
static int UnplacedFileHeldOpen(int folder, const char* name, int flags) {
  const std::string_view file = name;
  const bool unplaced = file.find("/VELDRIN.2.") != std::string_view::npos && file.size() >= 4 &&
                        file.substr(file.size() - 4) == ".new";
  if (!unplaced) return ::unlinkat(folder, name, flags);
  errno = EBUSY;
  return -1;
}
static int PlainOpen(int folder, const char* name, int flags, mode_t mode) {
  return ::openat(folder, name, flags, mode);
}
static const ExchangeChanges RefusingServer = {RefusedRename, UnplacedFileHeldOpen, ::mkdirat, PlainOpen};

// A caller who hangs up while a failed send removes its unplaced file, which the server
// refuses for a while: the send reports its failure and the door ends at its next wait of its
// own, not inside the removal, which runs where nothing may throw (the run would abort, the
// terminal left as the door had set it).
TEST_F(MessageFileWrite, AHangUpWhileAFailedSendRemovesItsFileDoesNotAbortTheRun) {
  EXPECT_EXIT(
      {
        TestHost remote;
        remote.data().remoteIndicator = 1;
        remote.setCarrier(false);
        SetExchangeChanges(&RefusingServer);
        int16_t result = 0;
        const TestHost::Outcome outcome =
            remote.run([&] { result = WriteMessageFile(pathOf(2), "message"); });
        std::_Exit(outcome == TestHost::Outcome::Returned && result == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(pathOf(2)));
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
    {.name = "RenameWithoutReplacing", .renameError = 0, .linkError = 0, .staleRefusals = 0},
    {.name = "OnlyLink", .renameError = EINVAL, .linkError = 0, .staleRefusals = 0},
    {.name = "NeitherRenameNorLinkWithEperm", .renameError = EINVAL, .linkError = EPERM, .staleRefusals = 0},
    {.name = "NeitherRenameNorLinkWithEio", .renameError = EINVAL, .linkError = EIO, .staleRefusals = 0},
    {.name = "RenameRefusedOnAStaleView", .renameError = 0, .linkError = 0, .staleRefusals = 2},
    {.name = "LinkRefusedOnAStaleView", .renameError = EINVAL, .linkError = 0, .staleRefusals = 2},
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
  if (!arrivingBytes.empty()) {
    std::string arriving;
    arriving.swap(arrivingBytes);
    WriteMessageFile(arrivingPath, arriving);
  }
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

// Shown A, and B arrived while it was read: B waits. A reader killed after it moved B aside
// leaves it to the next reader, who puts it back, and C may arrive meanwhile: whatever the
// filesystem refuses, the newest waits afterwards and nothing else is left.
TEST_P(PutBack, TheNewestMessageWaitsAndNothingIsReplaced) {
  ASSERT_EQ(WriteMessageFile(pathOf(4), "A on Line 01\r\nshown\r\n"), 0);
  WaitingMessage reader;
  ASSERT_EQ(reader.open(pathOf(4)), WaitingMessage::Found::Message);
  ASSERT_EQ(WriteMessageFile(pathOf(4), "B on Line 02\r\nnewer\r\n"), 0);
  EXPECT_EQ(reader.removeIfShown(), WaitingMessage::Removal::NewerKept);
  EXPECT_EQ(ReadBytes(pathOf(4)), "B on Line 02\r\nnewer\r\n");
  const std::string movedAside = pathOf(4) + "." + SuffixOfADeadProcess() + ".old";
  for (bool newestArrives : {false, true}) {
    SCOPED_TRACE(newestArrives ? "C arrives during the put-back" : "nothing else arrives");
    ASSERT_EQ(WriteMessageFile(pathOf(4), "B on Line 02\r\nnewer\r\n"), 0);
    ASSERT_EQ(std::rename(pathOf(4).c_str(), movedAside.c_str()), 0);
    arrivingPath = pathOf(4);
    arrivingBytes = newestArrives ? "C on Line 03\r\nnewest\r\n" : "";
    refusalsLeft = putBackCase->staleRefusals;
    WaitingMessage next;
    ASSERT_EQ(next.open(pathOf(4)), WaitingMessage::Found::Message);
    EXPECT_EQ(next.rawBytes(), newestArrives ? "C on Line 03\r\nnewest\r\n" : "B on Line 02\r\nnewer\r\n");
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

// A writer that changes a file in place, as over a mount that does not rename atomically,
// here rewrites it in the middle of a read: the reader has the first half of one message when
// the other, of the same size, is written over it, and the sizes before and after agree.
struct InPlaceWriter {
  std::string path;
  std::string messages[2];  // the one on disk at first and the other; each rewrite writes the other
  int rewritesLeft = 0;
  int rewritesDone = 0;
};
static InPlaceWriter inPlaceWriter;

static bool ReadWithARewriteMidway(int descriptor, size_t maxBytes, std::string& content) {
  InPlaceWriter& writer = inPlaceWriter;
  if (writer.rewritesLeft == 0) return ReadAtMost(descriptor, maxBytes, content);
  --writer.rewritesLeft;
  const size_t half = writer.messages[0].size() / 2;
  if (!ReadAtMost(descriptor, half, content)) return false;
  const std::string& next = writer.messages[++writer.rewritesDone % 2];
  const int file = ::open(writer.path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool written =
      file >= 0 && pwrite(file, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size());
  if (file >= 0) ::close(file);
  return written && ReadAtMost(descriptor, maxBytes - half, content);
}

class InPlaceRewrite : public MessageFileWrite {
 protected:
  void SetUp() override { SetWholeReadOperation(ReadWithARewriteMidway); }
  void TearDown() override {
    SetWholeReadOperation(nullptr);
    inPlaceWriter = InPlaceWriter();
  }
};

// A single read would take the first sender with the second one's text; the reader takes only
// bytes that two reads agree on, so it shows one whole message or reports the file as broken.
TEST_F(InPlaceRewrite, AReadTornByAWriterIsNeverTakenAsTheMessage) {
  const std::string first = "Anna on Line 01\r\nLunch at noon\r\nIn the hall.";
  const std::string second = "Bert on Line 02\r\nDinner at six\r\nAt my house.";
  ASSERT_EQ(first.size(), second.size());
  struct Case {
    const char* writes;
    int rewrites;
    WaitingMessage::Found found;
    std::string sender;
    std::string body;
  };
  const Case cases[] = {
      {.writes = "during the first read only",
       .rewrites = 1,
       .found = WaitingMessage::Found::Message,
       .sender = "Bert on Line 02\n",
       .body = "At my house."},
      {.writes = "during every read",
       .rewrites = 1000,
       .found = WaitingMessage::Found::Unreadable,
       .sender = "",
       .body = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writes);
    ASSERT_EQ(WriteMessageFile(pathOf(6), first), 0);
    inPlaceWriter = InPlaceWriter{pathOf(6), {first, second}, c.rewrites, 0};
    WaitingMessage reader;
    EXPECT_EQ(reader.open(pathOf(6)), c.found) << reader.rawBytes();
    EXPECT_EQ(reader.sender(), c.sender);
    EXPECT_EQ(reader.body(), c.body);
  }
}

// ---- the lock between machines ------------------------------------------------------------

static int RefuseRename(const char*, const char*) {
  errno = EINVAL;
  return -1;
}
static int RefuseLink(const char*, const char*) {
  errno = EPERM;
  return -1;
}
const NoReplaceOperations Refusing = {RefuseRename, RefuseLink};

// On a filesystem that can neither link nor rename without replacing, where the exchange
// takes the lock around every placing.
class LockedExchange : public MessageFileWrite {
 protected:
  void SetUp() override { SetNoReplaceOperations(&Refusing); }
  void TearDown() override { SetNoReplaceOperations(nullptr); }
  std::string lockPath() { return system.messageDirectory() + "/VELDRIN.LCK"; }
};

TEST_F(MessageFileWrite, TheLockIsTakenOnlyWhereTheFilesystemNeedsIt) {
  const std::string directory = system.messageDirectory() + "/";
  EXPECT_FALSE(ExchangeNeedsLock(directory));
  SetNoReplaceOperations(&Refusing);
  EXPECT_TRUE(ExchangeNeedsLock(directory));
  SetNoReplaceOperations(nullptr);
  // A lock nobody can wait out does not hold up a send that needs none.
  ASSERT_TRUE(WriteBytes(directory + "VELDRIN.LCK", "held for good"));
  EXPECT_EQ(WriteMessageFile(pathOf(3), "no lock needed"), 0);
  EXPECT_EQ(ReadBytes(pathOf(3)), "no lock needed");
  EXPECT_EQ(system.messageDirectoryNames(), (std::vector<std::string>{"VELDRIN.3", "VELDRIN.LCK"}));
}

// A sender renames its file into place only while it holds the lock, so a reader that puts a
// message back under the lock cannot be overtaken.
TEST_F(LockedExchange, ASenderWaitsForTheLockBeforeItsFileTakesThePlace) {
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

// What stands under the lock's name decides how long a send waits: a holder of this machine
// that died, not at all; a crashed holder elsewhere, until its lock stood still for a few
// seconds; a name that is no file, not at all, and the send says it failed.
TEST_F(LockedExchange, ALockLeftBehindHoldsASendUpOnlyAsLongAsItMust) {
  struct Leftover {
    const char* name;
    std::function<void()> leave;
    std::chrono::milliseconds longest;
    bool sent;
  };
  const std::string lock = lockPath();
  const std::chrono::milliseconds moment{1000};
  const Leftover leftovers[] = {
      {"a dead holder of this machine", [&] { WriteBytes(lock, SuffixOfADeadProcess()); }, moment, true},
      {"a crashed holder elsewhere",
       [&] { WriteBytes(lock, "elsewhere-0000004242-00000000-0123456789abcdef"); },
       ExchangeLock::StaleAfter + moment, true},
      {"an empty lock", [&] { WriteBytes(lock, ""); }, ExchangeLock::StaleAfter + moment, true},
      {"a symlink", [&] { fs::create_symlink("/nowhere", lock); }, moment, false},
      {"a directory", [&] { fs::create_directory(lock); }, moment, false},
      {"a FIFO", [&] { mkfifo(lock.c_str(), 0666); }, moment, false},
  };
  for (const Leftover& leftover : leftovers) {
    fs::remove_all(pathOf(1));
    leftover.leave();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(WriteMessageFile(pathOf(1), "after the crash"), leftover.sent ? 0 : -1) << leftover.name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, leftover.longest) << leftover.name;
    EXPECT_EQ(fs::exists(pathOf(1)), leftover.sent) << leftover.name;
    EXPECT_EQ(fs::is_symlink(lock) || fs::exists(lock), !leftover.sent) << leftover.name;
    fs::remove_all(lock);
    EXPECT_EQ(system.messageDirectoryNames(),
              leftover.sent ? std::vector<std::string>{"VELDRIN.1"} : std::vector<std::string>{})
        << leftover.name;
  }
}

// A lock that somebody rewrites all the time never stands still long enough to be broken:
// the send gives up after the bound and says so, and the rewriter's file is left alone.
TEST_F(LockedExchange, ALockKeptChangingHoldsASendUpOnlyUntilTheBound) {
  std::atomic<bool> rewriting{true};
  std::thread rewriter([&] {
    for (int round = 0; rewriting; ++round) {
      WriteBytes(lockPath(), "x" + std::to_string(round));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  while (!fs::exists(lockPath())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteMessageFile(pathOf(2), "never placed"), -1);
  const auto waited = std::chrono::steady_clock::now() - started;
  rewriting = false;
  rewriter.join();
  EXPECT_GE(waited, ExchangeLock::WaitBound);
  EXPECT_LT(waited, ExchangeLock::WaitBound + std::chrono::seconds(1));
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.LCK"});
}

// Holders in several processes, starting from a dead holder's lock that all of them find:
// never two inside at once, and every one gets in.
TEST_F(LockedExchange, OnlyOneHolderAtATimeAfterAStaleLockIsBroken) {
  const std::string directory = system.messageDirectory() + "/";
  const std::string inside = system.directory() + "inside";
  ASSERT_TRUE(WriteBytes(lockPath(), SuffixOfADeadProcess()));
  std::vector<pid_t> holders;
  for (int each = 0; each < 6; ++each) {
    pid_t child = fork();
    if (child == 0) {
      int overlaps = 0;
      for (int round = 0; round < 20; ++round) {
        ExchangeLock lock(directory);
        if (!lock.isHeld()) _exit(2);
        const int marker = open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (marker < 0) ++overlaps;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        if (marker >= 0) {
          close(marker);
          unlink(inside.c_str());
        }
      }
      _exit(overlaps == 0 ? 0 : 1);
    }
    holders.push_back(child);
  }
  for (pid_t holder : holders) {
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_FALSE(fs::exists(lockPath()));
}

// A holder whose lock was broken while it stalled leaves the new holder's lock in place.
TEST_F(LockedExchange, AHolderRemovesOnlyItsOwnLock) {
  {
    ExchangeLock stalled(system.messageDirectory() + "/");
    ASSERT_TRUE(stalled.isHeld());
    const std::string newer = lockPath() + ".newer";
    ASSERT_TRUE(WriteBytes(newer, "another holder's lock"));
    ASSERT_EQ(std::rename(newer.c_str(), lockPath().c_str()), 0);
  }
  EXPECT_EQ(ReadBytes(lockPath()), "another holder's lock");
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.LCK"});
}

// What a sender or a reader left when it was killed: the next send to that line, or the next
// reader there, removes a dead process's new files and puts back a message it had moved aside
// (unless a newer one has taken the place); a live process's files stay.
TEST_F(MessageFileWrite, WhatADeadSenderOrReaderLeftIsTidiedUp) {
  struct Leftover {
    const char* name;
    std::string file;     // in VELDRIN/
    const char* waiting;  // VELDRIN.5 before, nullptr for none
    std::vector<std::string> after;
    const char* shown;  // VELDRIN.5 after
  };
  const std::string dead = SuffixOfADeadProcess();
  const std::string live = UniqueSuffix();
  const Leftover leftovers[] = {
      {"a dead sender's new file", "VELDRIN.5." + dead + ".new", nullptr, {}, nullptr},
      {"a dead sender's recipient file", "VELDRIN.5.TO." + dead + ".new", nullptr, {}, nullptr},
      {"a live sender's new file",
       "VELDRIN.5." + live + ".new",
       nullptr,
       {"VELDRIN.5." + live + ".new"},
       nullptr},
      {"another line's", "VELDRIN.51." + dead + ".new", nullptr, {"VELDRIN.51." + dead + ".new"}, nullptr},
      {"a dead reader's moved message", "VELDRIN.5." + dead + ".old", nullptr, {"VELDRIN.5"}, "moved aside"},
      {"a dead reader's, a newer one waiting", "VELDRIN.5." + dead + ".old", "newer", {"VELDRIN.5"}, "newer"},
      {"a broken lock", "VELDRIN.LCK." + dead + ".stale", nullptr, {}, nullptr},
  };
  for (bool byReader : {false, true}) {
    for (const Leftover& leftover : leftovers) {
      const std::string context =
          std::string(leftover.name) + (byReader ? ", by the reader" : ", by a sender");
      fs::remove(pathOf(5));
      ASSERT_TRUE(WriteBytes(system.messageDirectory() + "/" + leftover.file, "moved aside")) << context;
      if (leftover.waiting) {
        ASSERT_TRUE(WriteBytes(pathOf(5), leftover.waiting)) << context;
      }
      std::vector<std::string> after = leftover.after;
      if (byReader) {
        WaitingMessage reader;
        const WaitingMessage::Found found = reader.open(pathOf(5));
        EXPECT_EQ(found, leftover.shown ? WaitingMessage::Found::Message : WaitingMessage::Found::Nothing)
            << context;
        if (leftover.shown) {
          EXPECT_EQ(reader.rawBytes(), leftover.shown) << context;
        }
      } else {
        ASSERT_EQ(WriteMessageToLine(system.directory(), 5, "sent"), 0) << context;
        if (std::find(after.begin(), after.end(), "VELDRIN.5") == after.end()) after.push_back("VELDRIN.5");
        std::sort(after.begin(), after.end());
      }
      EXPECT_EQ(system.messageDirectoryNames(), after) << context;
      for (const std::string& name : system.messageDirectoryNames())
        fs::remove(system.messageDirectory() + "/" + name);
    }
  }
}
