// SPDX-License-Identifier: MIT
#include "base/file_replacement.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/file_descriptor.hpp"
#include "tests/support/scratch_directory.hpp"

namespace {

// Checks that a new file takes the place of an old one only when it was written, flushed and
// renamed, and that an open descriptor has one owner at a time. The tests write bytes under a
// private name in a scratch directory, finish or abandon the replacement, then read back the
// target and list the directory. The rename is passed in as a function, so a test can refuse it or
// count it. Checks on clean-up come after the owner has gone out of scope or been cleared, because
// destruction is part of what is tested.
std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* handle = opendir(directory.c_str());
  while (const dirent* entry = readdir(handle)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(handle);
  return names;
}

// Reading the descriptor's flags changes nothing and fails once the number is closed. The answer
// holds only while nothing else is opened in between, since the system hands closed numbers out
// again.
bool IsOpenDescriptor(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

// A file server that refuses the rename for good (a share whose other client keeps the file open).
bool RefusedRename(const std::string& /*from*/, const std::string& /*to*/) {
  errno = EBUSY;
  return false;
}

// Shared by the whole process because a plain function has no other place to count; a test sets it
// to 0 before use.
int renamesSeen = 0;
bool CountedRename(const std::string& from, const std::string& to) {
  ++renamesSeen;
  return FileReplacement::PlainRename(from, to);
}

class FileReplacementTest : public ::testing::Test {
 protected:
  // O_EXCL makes a name that is already taken fail with -1 and EEXIST instead of opening the
  // existing file.
  int create(const std::string& name) {
    return ::open(scratch.path(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }

  // Must stay declared before the two paths, whose initialisers call it; members are built in
  // declaration order.
  ScratchDirectory scratch;
  const std::string target = scratch.path("ONLINE.PRO");
  const std::string privateName = scratch.path("ONLINE.PRO.new-1");
};

TEST_F(FileReplacementTest, OnlyAWholeFlushedFileTakesThePlaceOfTheOld) {
  enum class Ending { Placed, NotFlushed, LeftUnplaced, RenameRefused };
  const struct {
    const char* what;
    Ending ending;
    const char* expected;  // the target's bytes afterwards
  } cases[] = {
      {.what = "written whole, flushed and placed", .ending = Ending::Placed, .expected = "new"},
      {.what = "closed without the flush", .ending = Ending::NotFlushed, .expected = "old"},
      {.what = "its owner gone before it was placed", .ending = Ending::LeftUnplaced, .expected = "old"},
      {.what = "the rename refused", .ending = Ending::RenameRefused, .expected = "old"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(target, "old"));
    errno = 0;
    bool result = false;
    {
      // The block ends the replacement's life before the directory is checked. For LeftUnplaced
      // nothing but that destruction can remove the private file.
      FileReplacement replacement(c.ending == Ending::RenameRefused ? RefusedRename
                                                                    : FileReplacement::PlainRename);
      ASSERT_TRUE(replacement.start(target, privateName, create("ONLINE.PRO.new-1"))) << c.what;
      ASSERT_TRUE(replacement.write("new")) << c.what;
      EXPECT_EQ(ReadBytes(target), "old") << c.what << ": nothing changes before it is placed";
      if (c.ending != Ending::LeftUnplaced) result = replacement.finish(c.ending != Ending::NotFlushed);
    }
    EXPECT_EQ(result, c.ending == Ending::Placed) << c.what;
    if (c.ending == Ending::RenameRefused) {
      // errno was set to 0 before the block, so EBUSY has to come from the refused rename and
      // survive the clean-up that follows it.
      EXPECT_EQ(errno, EBUSY) << "the rename's reason, not the removal's";
    }
    EXPECT_EQ(ReadBytes(target), c.expected) << c.what;
    EXPECT_EQ(NamesIn(scratch.directory()), std::vector<std::string>{"ONLINE.PRO"})
        << c.what << ": the private file is gone either way";
  }
}

TEST_F(FileReplacementTest, NothingCreatedIsNothingToRemoveOrPlace) {
  ASSERT_TRUE(WriteBytes(target, "old"));
  ASSERT_TRUE(WriteBytes(privateName, "someone else's"));
  renamesSeen = 0;
  FileReplacement replacement(CountedRename);
  errno = 0;
  // The creation failed (the name was taken): the file under it is not this owner's.
  EXPECT_FALSE(replacement.start(target, privateName, create("ONLINE.PRO.new-1")));
  EXPECT_EQ(errno, EEXIST) << "the creation's reason stays for the caller's error text";
  EXPECT_FALSE(replacement.write("new"));
  EXPECT_FALSE(replacement.finish(true));
  EXPECT_EQ(renamesSeen, 0);
  EXPECT_EQ(ReadBytes(privateName), "someone else's");
  EXPECT_EQ(ReadBytes(target), "old");
}

TEST_F(FileReplacementTest, AMovedReplacementIsPlacedOrRemovedOnceByItsNewOwner) {
  std::vector<FileReplacement> batch;
  for (const char* name : {"VELDRIN.1.new", "VELDRIN.2.new"}) {
    FileReplacement pending;
    ASSERT_TRUE(
        pending.start(scratch.path(std::string(name).substr(0, 9)), scratch.path(name), create(name)));
    ASSERT_TRUE(pending.write(name));
    // The vector may move its first element again when it grows for the second, so each pending
    // file can pass through several owners.
    batch.push_back(std::move(pending));  // the moved-from one removes nothing when it goes
  }
  EXPECT_EQ(NamesIn(scratch.directory()).size(), 2u);
  EXPECT_TRUE(batch[0].finish(true));
  batch.clear();  // the second, never placed, goes with its owner
  EXPECT_EQ(NamesIn(scratch.directory()), std::vector<std::string>{"VELDRIN.1"});
  // Each file holds its own private name as its content, which shows which of the two was placed.
  EXPECT_EQ(ReadBytes(scratch.path("VELDRIN.1")), "VELDRIN.1.new");
}

TEST(FileDescriptor, ClosedOnceByWhoeverHoldsItLast) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The raw numbers are kept aside so that the system can be asked about them after the wrappers
  // have let go.
  const int readEnd = ends[0];
  const int writeEnd = ends[1];
  {
    FileDescriptor first(readEnd);
    FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_TRUE(IsOpenDescriptor(readEnd));
    FileDescriptor third;
    third = std::move(second);
    EXPECT_EQ(third.get(), readEnd);
    EXPECT_TRUE(IsOpenDescriptor(readEnd));
  }
  EXPECT_FALSE(IsOpenDescriptor(readEnd));

  FileDescriptor handedOn(writeEnd);
  EXPECT_EQ(handedOn.release(), writeEnd);
  EXPECT_FALSE(handedOn.close()) << "nothing held any more";
  EXPECT_TRUE(IsOpenDescriptor(writeEnd)) << "its new owner's to close";
  // Takes the released number back, so the write end is closed before the test ends.
  FileDescriptor again(writeEnd);
  EXPECT_TRUE(again.close());
  EXPECT_FALSE(IsOpenDescriptor(writeEnd));
}

}  // namespace
