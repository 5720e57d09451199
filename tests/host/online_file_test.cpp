// SPDX-License-Identifier: MIT
#include "host/bbs/online_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/host/scratch_directory.hpp"

namespace {

// Exercises a list of callers kept as 64-byte records, first the conversion to and from bytes,
// then reading, writing and clearing the file. Line n owns record n, counted from 1, at byte (n -
// 1) * 64, with 36 bytes of name followed by 28 of city. Writing and clearing return an empty
// string on success and a message otherwise, while plain reads give an empty result for a file
// they cannot use. Writers take turns through a lock file beside the list, so the tests on disk
// check that file, the directory around it and the file modes as well as the records.
std::string Bytes(const OnlineRecordBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(OnlineFile, RecordsHoldNameAndCityAtTheirOffsets) {
  // Each field gives up its last byte to the terminator: 50 N's are cut to 35 and 40 C's to 27.
  // Control characters are dropped without a replacement, so "Eve\r\nX" becomes "EveX".
  const struct {
    OnlineRecord record;
    std::string name, city;
  } cases[] = {
      {{"Ann", "Lyon"}, "Ann", "Lyon"},
      {{"", ""}, "", ""},
      {{std::string(50, 'N'), std::string(40, 'C')}, std::string(35, 'N'), std::string(27, 'C')},
      {{"Eve\r\nX", "Ci\x1bty"}, "EveX", "City"},
  };
  for (const auto& [record, name, city] : cases) {
    std::string bytes = Bytes(EncodeOnlineRecord(record));
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(std::string(bytes.c_str()), name);
    EXPECT_EQ(std::string(bytes.c_str() + 36), city);
    EXPECT_EQ(bytes[35], '\0') << "the name is always terminated within its 36 bytes";
    EXPECT_EQ(bytes[63], '\0');
    // The round trip gives back the cut and filtered text, not what was passed in.
    EXPECT_EQ(DecodeOnlineRecord(EncodeOnlineRecord(record)), (OnlineRecord{name, city}));
  }
}

TEST(OnlineFile, ReadingAFullNameFieldStopsAtTheCity) {
  OnlineRecordBytes bytes{};
  // Fills the whole name field and leaves no terminator, so the decoder has to stop by width: it
  // takes 35 N's, skips the 36th byte and starts the city at offset 36.
  std::fill(bytes.begin(), bytes.begin() + 36, 'N');
  std::copy_n("Rome", 4, bytes.begin() + 36);
  EXPECT_EQ(DecodeOnlineRecord(bytes), (OnlineRecord{std::string(35, 'N'), "Rome"}));
}

class OnlineFileOnDisk : public ScratchDirectoryTest {
 protected:
  void SetUp() override {
    ScratchDirectoryTest::SetUp();
    // The name is appended without a separator, so the directory string has to end in a slash.
    path = directory + "ONLINE.PRO";
  }
  // This hides the base class's function of the same name, so a test that wants another file's
  // content must qualify the call.
  std::string Content() const { return ScratchDirectoryTest::Content("ONLINE.PRO"); }
  std::string path;
};

TEST_F(OnlineFileOnDisk, SetGrowsWithEmptyRecordsAndKeepsTheOthers) {
  ASSERT_EQ(WriteOnlineRecord(path, 3, {"Cleo", "Oslo"}), "");
  EXPECT_EQ(Content().size(), 192u);
  ASSERT_EQ(WriteOnlineRecord(path, 1, {"Ann", "Lyon"}), "");
  ASSERT_EQ(WriteOnlineRecord(path, 3, {"", ""}), "");
  EXPECT_EQ(ReadOnlineFile(path), (std::vector<OnlineRecord>{{"Ann", "Lyon"}, {"", ""}, {"", ""}}));
  EXPECT_EQ(Content().size(), 192u) << "clearing a line keeps the records after it";
}

TEST_F(OnlineFileOnDisk, KeepsBytesOfOtherRecordsAndAnOddTail) {
  std::string original(64, 'a');
  original += std::string(64, 'b') + "tail";
  std::ofstream(path, std::ios::binary) << original;
  ASSERT_EQ(WriteOnlineRecord(path, 1, {"Ann", ""}), "");
  std::string content = Content();
  EXPECT_EQ(content.substr(64), original.substr(64));
  // Record 3 starts at byte 128, where the four odd bytes lie. It takes their place instead of
  // following them, so the size is 192 and not 196.
  ASSERT_EQ(WriteOnlineRecord(path, 3, {"Cleo", ""}), "");
  EXPECT_EQ(Content().size(), 192u);
  EXPECT_EQ(ReadOnlineFile(path)[2].name, "Cleo");
}

TEST_F(OnlineFileOnDisk, ClearingEveryLineEmptiesTheRecordsAndKeepsTheirNumber) {
  ASSERT_EQ(ClearOnlineFile(path), "");
  EXPECT_EQ(Content(), "") << "a missing file becomes an empty one";
  std::ofstream(path, std::ios::binary) << std::string(64, 'a') + std::string(64, 'b') + "tail";
  ASSERT_EQ(ClearOnlineFile(path), "");
  // Only whole records are cleared: 132 / 64 gives two, and the four bytes behind them stay.
  EXPECT_EQ(Content(), std::string(128, '\0') + "tail");
  EXPECT_EQ(ReadOnlineFile(path), (std::vector<OnlineRecord>{{"", ""}, {"", ""}}));
}

TEST_F(OnlineFileOnDisk, LeavesNoTemporaryFileAndKeepsTheMode) {
  std::ofstream(path, std::ios::binary) << std::string(64, '\0');
  // Unlike the mode given when a file is created, chmod is not reduced by the umask, so the file
  // really has 0664 before the write.
  chmod(path.c_str(), 0664);
  ASSERT_EQ(WriteOnlineRecord(path, 2, {"Ann", ""}), "");
  // The list alone makes 1; a temporary file left behind would make 2. The lock file stays after a
  // write and is therefore left out.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    entries += entry.is_regular_file() && entry.path().filename() != "ONLINE.LCK";
  EXPECT_EQ(entries, 1);
  struct stat lock {};
  ASSERT_EQ(stat((directory + "ONLINE.LCK").c_str(), &lock), 0);
  EXPECT_EQ(lock.st_mode & 0077, 0u) << "a lock others may open, others may hold";
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0664u);
}

TEST_F(OnlineFileOnDisk, ReadingStopsAfterTheRecordsOfTheLastLine) {
  std::string content;
  // The file gets three records more than a full read returns. Record limit + 2 is named L999
  // below, so the limit is 997 and the file holds 1000.
  for (int line = 1; line <= OnlineRecordLimit + 3; ++line)
    content += Bytes(EncodeOnlineRecord({"L" + std::to_string(line), ""}));
  std::ofstream(path, std::ios::binary) << content;
  const std::vector<OnlineRecord> records = ReadOnlineFile(path);
  ASSERT_EQ(records.size(), static_cast<size_t>(OnlineRecordLimit));
  EXPECT_EQ(records.back().name, "L" + std::to_string(OnlineRecordLimit));
  EXPECT_EQ(ReadOnlineRecordOf(path, OnlineRecordLimit + 2), (OnlineRecord{"L999", ""}))
      << "one record is read anywhere";
}

// What another user may have put under the name: none is read, none blocks, none is written through.
TEST_F(OnlineFileOnDisk, ANameThatIsNoPlainFileHasNoRecords) {
  const std::string other = directory + "OTHER.PRO";
  std::ofstream(other, std::ios::binary) << Bytes(EncodeOnlineRecord({"Ann", "Lyon"}));
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so either
  // could hang a careless reader instead of failing the test. Each function returns 0 once its
  // entry is in place.
  const std::vector<std::pair<const char*, std::function<int()>>> planted = {
      {"a symlink to a list of callers", [&] { return symlink(other.c_str(), path.c_str()); }},
      {"a symlink to /dev/zero", [&] { return symlink("/dev/zero", path.c_str()); }},
      {"a FIFO", [&] { return mkfifo(path.c_str(), 0600); }},
  };
  for (const auto& [kind, plant] : planted) {
    SCOPED_TRACE(kind);
    // Removing a symlink removes the link and not its target, so OTHER.PRO lasts through all
    // rounds.
    std::filesystem::remove(path);
    ASSERT_EQ(plant(), 0);
    EXPECT_TRUE(ReadOnlineFile(path).empty());
    EXPECT_EQ(ReadOnlineRecordOf(path, 1), std::nullopt);
    EXPECT_NE(WriteOnlineRecord(path, 1, {"Eve", ""}), "");
    EXPECT_EQ(ReadOnlineFile(other), (std::vector<OnlineRecord>{{"Ann", "Lyon"}}));
  }
}

// Another user who can write the directory plants links under the names a writer could take
// next; the writer's temporary file is made new under a random name, so none is followed.
TEST_F(OnlineFileOnDisk, NothingPlantedBesideTheFileIsWrittenThrough) {
  const std::string secret = directory + "private.key";
  std::ofstream(secret, std::ios::binary) << "the user's own";
  chmod(secret.c_str(), 0600);
  // The writer runs in this process, so getpid() gives the very number that a name built from the
  // process id would carry.
  for (const std::string& name :
       {".new" + std::to_string(getpid()), std::string(".new"), std::string(".tmp")}) {
    ASSERT_EQ(symlink(secret.c_str(), (path + name).c_str()), 0);
  }
  ASSERT_EQ(WriteOnlineRecord(path, 1, {"Ann", ""}), "");
  EXPECT_EQ(ScratchDirectoryTest::Content("private.key"), "the user's own");
  struct stat status {};
  ASSERT_EQ(stat(secret.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // lstat does not follow links, so a symlink standing in place of the list would show here.
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(ReadOnlineFile(path), (std::vector<OnlineRecord>{{"Ann", ""}}));
}

TEST_F(OnlineFileOnDisk, TheFileIsNeverWritableByOthersWhateverTheUmask) {
  const struct {
    const char* kind;
    int existingMode;  // -1: no file yet
    mode_t expected;
  } cases[] = {
      {"a new file", -1, 0644}, {"a file others may write", 0666, 0664}, {"a private file", 0600, 0600}};
  // With no umask to take bits away, the modes seen below are the writer's own doing. From 0666
  // only the write bit for others goes, which gives 0664.
  const mode_t umaskBefore = umask(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::filesystem::remove(path);
    if (c.existingMode >= 0) {
      std::ofstream(path, std::ios::binary) << std::string(64, '\0');
      chmod(path.c_str(), static_cast<mode_t>(c.existingMode));
    }
    ASSERT_EQ(WriteOnlineRecord(path, 1, {"Ann", ""}), "");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.expected);
  }
  // The umask belongs to the whole process, so later tests would inherit the 0.
  umask(umaskBefore);
}

TEST_F(OnlineFileOnDisk, RefusesLinesOutOfRangeAndMissingDirectories) {
  EXPECT_NE(WriteOnlineRecord(path, 0, {"Ann", ""}), "");
  // 998 is the first line past the limit of 997, and 0 is too low because lines count from 1.
  EXPECT_NE(WriteOnlineRecord(path, 998, {"Ann", ""}), "");
  EXPECT_NE(WriteOnlineRecord(directory + "none/ONLINE.PRO", 1, {"Ann", ""}).find("cannot open the lock"),
            std::string::npos);
  EXPECT_TRUE(ReadOnlineFile(directory + "none/ONLINE.PRO").empty());
}

// Anyone who may read the directory may lock it; that holds nobody up. The writers' own lock
// held by another writer that never lets go: the writer gives up within a second or so.
TEST_F(OnlineFileOnDisk, NoLockHoldsAWriterUpForLong) {
  std::ofstream(path, std::ios::binary) << std::string(64, 'a');
  // An flock lock belongs to the open file description, so a lock taken here conflicts with a
  // descriptor the writer opens itself, just as another process's lock would.
  const int directoryLock = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(flock(directoryLock, LOCK_EX), 0);
  EXPECT_EQ(WriteOnlineRecord(path, 1, {"Ann", ""}), "");
  close(directoryLock);
  ASSERT_EQ(WriteOnlineRecord(path, 1, {"Bea", ""}), "");
  // Opened without O_CREAT: the writes above have already made the lock file.
  const int writersLock = open((directory + "ONLINE.LCK").c_str(), O_RDONLY);
  ASSERT_EQ(flock(writersLock, LOCK_EX), 0);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_NE(WriteOnlineRecord(path, 1, {"Cleo", ""}).find("the list is left as it was"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  close(writersLock);
  EXPECT_EQ(ReadOnlineFile(path)[0].name, "Bea");
}

TEST_F(OnlineFileOnDisk, AnUnreadableFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::ofstream(path, std::ios::binary) << std::string(128, 'x');
  // Write permission alone is not enough, because a writer has to read the other records to keep
  // them. The mode is put back below so that the test can read the file itself.
  chmod(path.c_str(), 0200);
  EXPECT_NE(WriteOnlineRecord(path, 1, {"Ann", ""}).find("cannot read"), std::string::npos);
  chmod(path.c_str(), 0600);
  EXPECT_EQ(Content(), std::string(128, 'x'));
}

TEST_F(OnlineFileOnDisk, ADirectoryOfThatNameHasNoRecordsInsteadOfEndingTheProcess) {
  // On Linux a directory can be opened for reading and only the read itself fails, so a successful
  // open proves nothing yet.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_TRUE(ReadOnlineFile(path).empty());
  EXPECT_NE(WriteOnlineRecord(path, 1, {"Ann", ""}), "");
}

// A reader that tells the sysop why the list is short needs the system's reason, or where a
// cut-off file ends.
TEST_F(OnlineFileOnDisk, SaysWhyTheFileWasNotReadWhole) {
  // Laid out by hand, independent of the encoder: 3 + 33 bytes of name and 4 + 24 of city make 64.
  const std::string record = std::string("Ann") + std::string(33, '\0') + "Lyon" + std::string(24, '\0');
  struct Case {
    const char* what;
    std::function<void()> plant;
    size_t records;
    std::string problem;
  };
  const Case cases[] = {
      {"two whole records", [&] { Write("ONLINE.PRO", record + record); }, 2, ""},
      {"missing", [] {}, 0, "No such file or directory"},
      {"a directory", [&] { mkdir(path.c_str(), 0755); }, 0, "Is a directory"},
      {"a symlink",
       [&] {
         Write("OTHER", record);
         // The relative target is resolved from the link's own directory and does exist. The error
         // text is the system's for ELOOP, which an open that refuses symlinks reports even
         // without a loop.
         symlink("OTHER", path.c_str());
       },
       0, "Too many levels of symbolic links"},
      {"cut inside the second record", [&] { Write("ONLINE.PRO", record + "Bob" + std::string(7, '\0')); }, 1,
       "ends 10 bytes into record 2"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    // Clears whatever the case before left, a directory included; a missing path is no error.
    std::filesystem::remove_all(path);
    testCase.plant();
    const OnlineFileContent content = ReadOnlineFileContent(path);
    // A cut-off file still yields its whole records: "Bob" and 7 zeros are the 10 bytes reported,
    // and record 1 is returned beside the problem.
    EXPECT_EQ(content.records.size(), testCase.records);
    EXPECT_EQ(content.problem(), testCase.problem);
  }
}

}  // namespace
