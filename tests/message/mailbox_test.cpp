// SPDX-License-Identifier: MIT
// The mailbox of a caller: whose mailbox a name is, delivery and claims from many processes at
// once, and a process killed between any two of its system calls while it delivers or reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/testing/test_host.hpp"
#include "message/exchange_calls.hpp"
#include "message/exchange_lock.hpp"
#include "message/mailbox.hpp"
#include "tests/message/message_test_support.hpp"

namespace fs = std::filesystem;

namespace {

// ---- whose mailbox a name is --------------------------------------------------------------

struct NameCase {
  const char* left;
  const char* right;
  bool sameMailbox;  // both have one, and it is the same
};

const NameCase NameCases[] = {
    {"Carl Dorn", "CARL dorn", true},
    {"Jos\x82", "JOS\x90", true},  // José, JOSÉ: CP437 letters fold too
    {"Bob", "B\x01ob", false},     // a control byte makes no name, it is not dropped
    {"Anna", "Anna ", false},
    {"Bob", "Bobby", false},
    // Both fill the 35 characters of the list, where they were cut the same: by line only.
    {"Alexander Maximilian von Hohenzollern-A", "Alexander Maximilian von Hohenzollern-B", false},
    {"Alexander Maximilian von Hohenzolle", "Alexander Maximilian von Hohenzolle", false},
    {"Alexander Maximilian von Hohenzoll", "alexander maximilian von hohenzoll", true},  // 34
    {"", "", false},
};

TEST(MailboxName, TwoNamesShareAMailboxOnlyWhenTheyAreTheSameCaller) {
  for (const NameCase& test : NameCases) {
    std::optional<std::string> left = MailboxFolderName(test.left);
    std::optional<std::string> right = MailboxFolderName(test.right);
    EXPECT_EQ(left && right && *left == *right, test.sameMailbox) << test.left << " / " << test.right;
  }
}

TEST(MailboxName, NoNameReachesIntoAPath) {
  for (const char* name : {"../../etc/passwd", "a/b", "..", "*"}) {
    std::optional<std::string> folder = MailboxFolderName(name);
    ASSERT_TRUE(folder) << name;
    EXPECT_EQ(folder->find_first_not_of("MAILBOX.0123456789ABCDEF/"), std::string::npos) << *folder;
    EXPECT_EQ(folder->find('/'), folder->size() - 1) << *folder;
  }
}

// ---- one mailbox on disk --------------------------------------------------------------------

class Mailbox : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(system.messageDirectory()); }

  std::string folder(const std::string& caller, const char* sub) const {
    return system.messageDirectory() + "/" + *MailboxFolderName(caller) + sub;
  }
  std::vector<std::string> namesIn(const std::string& caller, const char* sub) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder(caller, sub), error))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every message left for `caller`, oldest first, each claimed and removed.
  std::vector<std::string> readAll(const std::string& caller) const {
    std::vector<std::string> read;
    ClaimedMessage message;
    while (message.claimOldest(system.directory(), caller)) {
      read.push_back(message.bytes());
      message.remove();
    }
    return read;
  }

  ScratchSystem system;
};

TEST_F(Mailbox, MessagesWaitUntilReadAndAreReadOldestFirstByTheirCallerOnly) {
  for (const char* text : {"first", "second", "third"})
    ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", text), Delivery::Delivered);
  EXPECT_EQ(CountMailbox(system.directory(), "CARL DORN"), 3u);
  EXPECT_EQ(CountMailbox(system.directory(), "Carl Dor"), 0u);
  EXPECT_TRUE(readAll("Ann Walker").empty());
  EXPECT_EQ(readAll("carl dorn"), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(CountMailbox(system.directory(), "Carl Dorn"), 0u);
}

TEST_F(Mailbox, AMessageNotRemovedGoesBackAndKeepsItsPlace) {
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "first"), Delivery::Delivered);
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "second"), Delivery::Delivered);
  {
    ClaimedMessage hungUp;
    ASSERT_TRUE(hungUp.claimOldest(system.directory(), "Carl Dorn"));
    EXPECT_EQ(hungUp.bytes(), "first");
    ClaimedMessage otherLine;  // the same caller on a second line meanwhile
    ASSERT_TRUE(otherLine.claimOldest(system.directory(), "Carl Dorn"));
    EXPECT_EQ(otherLine.bytes(), "second");
    EXPECT_FALSE(ClaimedMessage().claimOldest(system.directory(), "Carl Dorn"));
  }
  EXPECT_EQ(readAll("Carl Dorn"), (std::vector<std::string>{"first", "second"}));
}

TEST_F(Mailbox, ASendBeyondTheBoundsIsRefusedWhole) {
  for (size_t i = 0; i < MailboxMessageLimit; ++i)
    ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "x"), Delivery::Delivered) << i;
  EXPECT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "x"), Delivery::Full);
  EXPECT_EQ(CountMailbox(system.directory(), "Carl Dorn"), MailboxMessageLimit);

  const std::string half(MailboxByteLimit / 2, 'b');
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Dora", half), Delivery::Delivered);
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Dora", half), Delivery::Delivered);
  EXPECT_EQ(DeliverToMailbox(system.directory(), "Dora", "b"), Delivery::Full);
  EXPECT_TRUE(namesIn("Dora", "tmp").empty());
  EXPECT_EQ(readAll("Dora").size(), 2u);
  EXPECT_EQ(DeliverToMailbox(system.directory(), "Dora", "b"), Delivery::Delivered);
}

TEST_F(Mailbox, FilesAre0660AndOldLeftoversInTmpAreSweptByTheNextDelivery) {
  const mode_t umaskBefore = umask(002);
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "one"), Delivery::Delivered);
  umask(umaskBefore);
  const std::vector<std::string> waiting = namesIn("Carl Dorn", "new");
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(fs::status(folder("Carl Dorn", "new/") + waiting[0]).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);

  const std::string old = folder("Carl Dorn", "tmp/") + "old";
  const std::string recent = folder("Carl Dorn", "tmp/") + "recent";
  ASSERT_TRUE(WriteBytes(old, "left by a delivery that died"));
  ASSERT_TRUE(WriteBytes(recent, "a delivery under way"));
  const timespec twoDaysAgo[2] = {{time(nullptr) - 2 * MailboxLeftoverSeconds, 0},
                                  {time(nullptr) - 2 * MailboxLeftoverSeconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), twoDaysAgo, 0), 0);
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "two"), Delivery::Delivered);
  EXPECT_EQ(namesIn("Carl Dorn", "tmp"), std::vector<std::string>{"recent"});
}

// A file a delivery left in tmp/ (it died, or its server reported a create failed that it made
// and then failed the removal) goes with the next delivery once nobody can still be writing it.
TEST_F(Mailbox, WhatADeadDeliveryOfThisMachineLeftInTmpIsSweptAtOnce) {
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "first"), Delivery::Delivered);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t delivery = fork();
  ASSERT_GE(delivery, 0);
  if (delivery == 0) {
    const std::string unique = UniqueSuffix();
    _exit(write(ends[1], unique.data(), unique.size()) == static_cast<ssize_t>(unique.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  char deadUnique[128] = {};
  ASSERT_GT(read(ends[0], deadUnique, sizeof deadUnique - 1), 0);
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(delivery, &status, 0), delivery);
  const std::string live = UniqueSuffix();  // this very process's
  const std::string otherMachine = "othermachine" + live.substr(live.find('-'));
  struct Leftover {
    std::string unique;
    bool swept;
  };
  const Leftover leftovers[] = {{deadUnique, true}, {live, false}, {otherMachine, false}};
  std::vector<std::string> kept;
  for (const Leftover& leftover : leftovers) {
    const std::string name = "000000000001.000000001." + leftover.unique + ".node.example";
    ASSERT_TRUE(WriteBytes(folder("Carl Dorn", "tmp/") + name, "a delivery's bytes"));
    if (!leftover.swept) kept.push_back(name);
  }
  std::sort(kept.begin(), kept.end());
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "second"), Delivery::Delivered);
  EXPECT_EQ(namesIn("Carl Dorn", "tmp"), kept);
  EXPECT_EQ(readAll("Carl Dorn"), (std::vector<std::string>{"first", "second"}));
}

// Something else than a message file in new/ is shown as unreadable and goes with the show,
// never followed; what a symlink points at stays.
TEST_F(Mailbox, WhatWasPlantedInNewIsNoMessageAndGoesWithTheShow) {
  ScratchDirectory elsewhere;
  const std::string secret = elsewhere.directory() + "secret";
  ASSERT_TRUE(WriteBytes(secret, "not for the caller"));
  const std::pair<const char*, std::function<void(const std::string&)>> plantings[] = {
      {"symlink", [&](const std::string& path) { fs::create_symlink(secret, path); }},
      {"dangling symlink", [&](const std::string& path) { fs::create_symlink(secret + ".gone", path); }},
      {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"empty folder", [](const std::string& path) { fs::create_directory(path); }},
  };
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "made the mailbox"), Delivery::Delivered);
  ASSERT_EQ(readAll("Carl Dorn").size(), 1u);
  for (const auto& [kind, plant] : plantings) {
    plant(folder("Carl Dorn", "new/") + "000000000001.000000001.planted");
    ClaimedMessage message;
    ASSERT_TRUE(message.claimOldest(system.directory(), "Carl Dorn")) << kind;
    EXPECT_FALSE(message.readable()) << kind;
    EXPECT_EQ(message.bytes(), "") << kind;
    message.remove();
    for (const char* sub : {"new", "cur"})
      EXPECT_TRUE(namesIn("Carl Dorn", sub).empty()) << kind << " " << sub;
  }
  EXPECT_EQ(ReadBytes(secret), "not for the caller");
}

TEST_F(Mailbox, ASymlinkedMailboxIsNeverFollowed) {
  ScratchDirectory elsewhere;
  std::string box = *MailboxFolderName("Carl Dorn");
  box.pop_back();
  fs::create_directory_symlink(elsewhere.directory(), system.messageDirectory() + "/" + box);
  EXPECT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "secret"), Delivery::Failed);
  EXPECT_TRUE(fs::is_empty(elsewhere.directory()));
}

// ---- over a file server ----------------------------------------------------------------------

// How a file server may answer one of the mailbox's changes: the making of a new mailbox, a
// delivery's create in tmp/ and its rename into new/, a reader's claim into cur/, or the removal
// of what it read. Samba refuses for a moment while another client holds the file open (EBUSY,
// EEXIST); GlusterFS may make a rename and report it failed (ENOENT), and report a folder that
// another machine is making as there before it can be found (EEXIST); a client that lost the
// server's answer reports EIO, made or not; a share out of reach answers every call with an
// error for a while (ETIMEDOUT), a read as well (EIO).
enum class Change { Making, Create, Delivery, Claim, Read, Removal };

struct ServerCase {
  const char* name;
  Change change;
  int error;
  int times;  // the first this many calls answer with the error
  bool made;  // each of those made the change all the same
  Delivery delivery;
  std::vector<std::string> read;  // while the server answers so
  std::vector<std::string> left;  // read afterwards
};

void PrintTo(const ServerCase& testCase, std::ostream* out) { *out << testCase.name; }

const ServerCase ServerCases[] = {
    {"MailboxBeingMadeElsewhere", Change::Making, EEXIST, 1, false, Delivery::Delivered, {"first"}, {}},
    {"MailboxRefused", Change::Making, EACCES, 1000000, false, Delivery::Failed, {}, {}},
    {"DeliveryRefusedWhileOpen", Change::Delivery, EBUSY, 3, false, Delivery::Delivered, {"first"}, {}},
    {"DeliveryMadeButReportedMissing", Change::Delivery, ENOENT, 1, true, Delivery::Delivered, {"first"}, {}},
    {"DeliveryMadeButAnswerLost", Change::Delivery, EIO, 1, true, Delivery::Delivered, {"first"}, {}},
    {"DeliveryNotMadeAnswerLostTwice", Change::Delivery, EIO, 2, false, Delivery::Delivered, {"first"}, {}},
    {"DeliveryNeverMade", Change::Delivery, EIO, 1000000, false, Delivery::Failed, {}, {}},
    {"ClaimRefusedWhileOpen", Change::Claim, EEXIST, 2, false, Delivery::Delivered, {"first"}, {}},
    {"ClaimMadeButReportedMissing", Change::Claim, ENOENT, 1, true, Delivery::Delivered, {"first"}, {}},
    {"ClaimMadeButAnswerLost", Change::Claim, EIO, 1, true, Delivery::Delivered, {"first"}, {}},
    {"ClaimRefused", Change::Claim, EACCES, 1000000, false, Delivery::Delivered, {}, {"first"}},
    {"RemovalRefusedJustAfterTheClose", Change::Removal, EBUSY, 3, false, Delivery::Delivered, {"first"}, {}},
    {"RemovalMadeButAnswerLost", Change::Removal, EIO, 1, true, Delivery::Delivered, {"first"}, {}},
    // A shown message that a share out of reach would not remove goes at the reader's next
    // claim, or as the reader ends (a while after, too), never to be shown again by another.
    {"RemovedAtTheNextClaim", Change::Removal, ETIMEDOUT, 1, false, Delivery::Delivered, {"first"}, {}},
    {"RemovedAsTheReaderEnds", Change::Removal, ETIMEDOUT, 2, false, Delivery::Delivered, {"first"}, {}},
    {"RemovedAWhileAfter", Change::Removal, ETIMEDOUT, 10, false, Delivery::Delivered, {"first"}, {}},
    // A message the server would not let the reader read is not shown, and waits.
    {"ReadFailsInAnOutage", Change::Read, EIO, 1, false, Delivery::Delivered, {}, {"first"}},
    // A create whose answer was lost may have made the file: used as made, or made again, and
    // where it cannot be told, removed by its name.
    {"CreateMadeButAnswerLost", Change::Create, EIO, 1, true, Delivery::Delivered, {"first"}, {}},
    {"CreateNotMadeAnswerLost", Change::Create, EIO, 2, false, Delivery::Delivered, {"first"}, {}},
    {"CreateMadeButReportedFailed", Change::Create, ETIMEDOUT, 1, true, Delivery::Failed, {}, {}},
};

const ServerCase* serverCase = nullptr;
int answersLeft = 0;

// A claim's name in cur/ has a ',' that no message's name in tmp/ or new/ has.
bool IsClaim(const char* name) { return std::strchr(name, ',') != nullptr; }

int ServerRename(int fromFolder, const char* from, int toFolder, const char* to) {
  const Change change = std::strcmp(from, to) == 0 ? Change::Delivery : Change::Claim;
  if (change != serverCase->change || IsClaim(from) || answersLeft == 0)
    return renameat(fromFolder, from, toFolder, to);
  --answersLeft;
  if (serverCase->made) renameat(fromFolder, from, toFolder, to);
  errno = serverCase->error;
  return -1;
}

int ServerUnlink(int folder, const char* name, int flags) {
  if (serverCase->change != Change::Removal || !IsClaim(name) || answersLeft == 0)
    return unlinkat(folder, name, flags);
  --answersLeft;
  if (serverCase->made) unlinkat(folder, name, flags);
  errno = serverCase->error;
  return -1;
}

int ServerMkdir(int folder, const char* name, mode_t mode) {
  if (serverCase->change != Change::Making || answersLeft == 0) return mkdirat(folder, name, mode);
  --answersLeft;
  if (serverCase->made) mkdirat(folder, name, mode);
  errno = serverCase->error;
  return -1;
}

int ServerOpen(int folder, const char* name, int flags, mode_t mode) {
  const Change change = (flags & O_CREAT) != 0 ? Change::Create : Change::Read;
  if (serverCase->change != change || answersLeft == 0) return openat(folder, name, flags, mode);
  --answersLeft;
  if (serverCase->made) ::close(openat(folder, name, flags, mode));
  errno = serverCase->error;
  return -1;
}

const ExchangeChanges Server = {ServerRename, ServerUnlink, ServerMkdir, ServerOpen};

class MailboxOnAServer : public Mailbox, public ::testing::WithParamInterface<ServerCase> {
 protected:
  void SetUp() override {
    Mailbox::SetUp();
    serverCase = &GetParam();
    answersLeft = serverCase->times;
    SetExchangeChanges(&Server);
  }
  void TearDown() override { SetExchangeChanges(nullptr); }
};

// What the server made counts, not what it said; what it would not make is still where it
// was, and nothing is left under a private name.
TEST_P(MailboxOnAServer, AChangeCountsAsTheServerMadeIt) {
  const ServerCase& expected = GetParam();
  EXPECT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "first"), expected.delivery);
  EXPECT_EQ(readAll("Carl Dorn"), expected.read);
  SetExchangeChanges(nullptr);
  EXPECT_EQ(readAll("Carl Dorn"), expected.left);
  for (const char* sub : {"tmp", "new", "cur"}) EXPECT_TRUE(namesIn("Carl Dorn", sub).empty()) << sub;
}

INSTANTIATE_TEST_SUITE_P(Answers, MailboxOnAServer, ::testing::ValuesIn(ServerCases),
                         [](const ::testing::TestParamInfo<ServerCase>& each) { return each.param.name; });

// Where the share never removes it, the shown message stays claimed while its reader runs, and
// once that reader has ended it is shown again: twice rather than lost.
TEST_F(Mailbox, AShownMessageTheServerNeverRemovesIsShownAgainOnceItsReaderHasEnded) {
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "first"), Delivery::Delivered);
  const ServerCase outage = {"Outage", Change::Removal, ETIMEDOUT, 0, false, Delivery::Delivered, {}, {}};
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    serverCase = &outage;
    answersLeft = 1000000;
    SetExchangeChanges(&Server);
    std::string shown;
    for (const std::string& message : readAll("Carl Dorn")) shown += message + "\n";
    _exit(write(ends[1], shown.data(), shown.size()) == static_cast<ssize_t>(shown.size()) ? 0 : 1);
  }
  ::close(ends[1]);
  char shown[64] = {};
  EXPECT_EQ(read(ends[0], shown, sizeof shown - 1), 6);
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_STREQ(shown, "first\n");
  EXPECT_EQ(readAll("Carl Dorn"), std::vector<std::string>{"first"});
  for (const char* sub : {"tmp", "new", "cur"}) EXPECT_TRUE(namesIn("Carl Dorn", sub).empty()) << sub;
}

// A caller who hangs up while the reader, ending, tries a failed removal again: the door ends
// at its next wait of its own, not inside the reader's destructor, which must not throw (the
// run would abort, the terminal left as the door had set it).
TEST_F(Mailbox, AHangUpWhileAnEndingReaderTriesAgainDoesNotAbortTheRun) {
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "first"), Delivery::Delivered);
  const ServerCase outage = {"Outage", Change::Removal, ETIMEDOUT, 0, false, Delivery::Delivered, {}, {}};
  EXPECT_EXIT(
      {
        TestHost remote;
        remote.data().remoteIndicator = 1;
        remote.setCarrier(false);
        serverCase = &outage;
        answersLeft = 1000000;
        SetExchangeChanges(&Server);
        const TestHost::Outcome outcome = remote.run([&] {
          ClaimedMessage message;
          if (message.claimOldest(system.directory(), "Carl Dorn")) message.remove();
        });
        std::_Exit(outcome == TestHost::Outcome::Returned ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readAll("Carl Dorn"), std::vector<std::string>{"first"});
}

// ---- many processes at once -----------------------------------------------------------------

// "<recipient>|<sender>|<number>|" and a tail long enough that a torn message shows.
std::string NumberedMessage(const std::string& recipient, int sender, int number) {
  std::string text = recipient + "|" + std::to_string(sender) + "|" + std::to_string(number) + "|";
  return text + std::string(2000 + number % 7 * 300, static_cast<char>('a' + number % 26));
}

TEST_F(Mailbox, ThousandsOfDeliveriesAndReadsAtOnceLoseNothingAndShowNothingTwice) {
  const std::vector<std::string> callers = {"Carl Dorn", "Dora Lind"};
  constexpr int Senders = 4;
  constexpr int PerSender = 600;
  // Each process reports what it delivered or read, one message per line, on its own pipe.
  struct Child {
    pid_t pid;
    int output;
  };
  std::vector<Child> children;
  auto start = [&](const std::function<void(FILE*)>& body) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ends[0]);
      FILE* out = fdopen(ends[1], "w");
      body(out);
      fclose(out);
      _exit(0);
    }
    ::close(ends[1]);
    children.push_back({pid, ends[0]});
  };
  for (int sender = 0; sender < Senders; ++sender) {
    start([&, sender](FILE* out) {
      for (int number = 0; number < PerSender; ++number) {
        const std::string& recipient = callers[number % 2];
        std::string message = NumberedMessage(recipient, sender, number);
        // A full mailbox refuses; the sender tries that one again a moment later.
        Delivery result;
        while ((result = DeliverToMailbox(system.directory(), recipient, message)) == Delivery::Full)
          usleep(200);
        if (result == Delivery::Delivered) std::fprintf(out, "D %s\n", message.substr(0, 40).c_str());
      }
    });
  }
  // Two readers for each caller (the same caller on two lines), reading until the senders end.
  const std::string done = system.directory() + "senders-done";
  for (const std::string& caller : callers) {
    for (int reader = 0; reader < 2; ++reader) {
      start([&, caller](FILE* out) {
        for (;;) {
          const bool last = fs::exists(done);
          ClaimedMessage message;
          bool any = false;
          while (message.claimOldest(system.directory(), caller)) {
            any = true;
            std::string bytes = message.bytes();
            std::fprintf(out, "R %s %s\n", caller.c_str(), bytes.substr(0, 40).c_str());
            size_t bar = bytes.find('|', bytes.find('|', bytes.find('|') + 1) + 1);
            const bool whole =
                bar != std::string::npos &&
                bytes == NumberedMessage(bytes.substr(0, bytes.find('|')),
                                         std::stoi(bytes.substr(bytes.find('|') + 1)),
                                         std::stoi(bytes.substr(bytes.rfind('|', bar - 1) + 1)));
            if (!whole) std::fprintf(out, "T %s\n", caller.c_str());
            message.remove();
          }
          if (last && !any) break;
          if (!any) usleep(500);
        }
      });
    }
  }
  std::multiset<std::string> delivered;
  std::multiset<std::string> read;
  std::vector<std::string> problems;
  auto collect = [&](const Child& child) {
    FILE* in = fdopen(child.output, "r");
    char line[256];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      std::string text(line);
      text.pop_back();
      if (text[0] == 'D') delivered.insert(text.substr(2));
      if (text[0] == 'T') problems.push_back("torn message read by " + text.substr(2));
      if (text[0] == 'R') {
        std::string rest = text.substr(2);
        std::string message = rest.substr(rest.find(' ', rest.find(' ') + 1) + 1);
        std::string reader = rest.substr(0, rest.size() - message.size() - 1);
        if (message.substr(0, reader.size()) != reader) problems.push_back(reader + " read " + message);
        read.insert(message);
      }
    }
    fclose(in);
    int status = 0;
    waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  for (int sender = 0; sender < Senders; ++sender) collect(children[static_cast<size_t>(sender)]);
  ASSERT_TRUE(WriteBytes(done, ""));
  for (size_t reader = Senders; reader < children.size(); ++reader) collect(children[reader]);

  EXPECT_EQ(delivered.size(), static_cast<size_t>(Senders * PerSender));
  EXPECT_EQ(read, delivered) << "every message read exactly once";
  EXPECT_TRUE(problems.empty()) << problems.front();
  for (const std::string& caller : callers) {
    for (const char* sub : {"tmp", "new", "cur"}) EXPECT_TRUE(namesIn(caller, sub).empty()) << caller << sub;
  }
}

// ---- a process killed between any two system calls ----------------------------------------

int stepsLeft = 0;
void KillAtLastStep() {
  if (--stepsLeft == 0) raise(SIGKILL);
}

// Runs `body` in a child that is killed at its `step`th system call; true when it was killed,
// false when it ended before that.
bool RunKilledAt(int step, const std::function<void()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    stepsLeft = step;
    SetMailboxStepHook(KillAtLastStep);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST_F(Mailbox, ADeliveryKilledAtAnyStepLeavesTheMessageWholeOrNotAtAll) {
  const std::string message = NumberedMessage("Carl Dorn", 1, 1);
  ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "earlier"), Delivery::Delivered);
  int step = 1;
  for (; RunKilledAt(step, [&] { DeliverToMailbox(system.directory(), "Carl Dorn", message); }); ++step) {
    std::vector<std::string> read = readAll("Carl Dorn");
    ASSERT_FALSE(read.empty()) << "step " << step;
    EXPECT_EQ(read[0], "earlier") << "step " << step;
    for (size_t i = 1; i < read.size(); ++i) EXPECT_EQ(read[i], message) << "step " << step;
    EXPECT_LE(read.size(), 2u) << "step " << step;
    // What a killed delivery left in tmp/ goes with the next delivery once it is a day old.
    const timespec old[2] = {{time(nullptr) - 2 * MailboxLeftoverSeconds, 0},
                             {time(nullptr) - 2 * MailboxLeftoverSeconds, 0}};
    for (const std::string& name : namesIn("Carl Dorn", "tmp"))
      utimensat(AT_FDCWD, (folder("Carl Dorn", "tmp/") + name).c_str(), old, 0);
    ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "earlier"), Delivery::Delivered);
    EXPECT_TRUE(namesIn("Carl Dorn", "tmp").empty()) << "step " << step;
  }
  EXPECT_GT(step, 10) << "the delivery makes more system calls than that";
}

TEST_F(Mailbox, AReaderKilledAtAnyStepLosesNoMessageItHasNotShown) {
  int step = 1;
  for (bool killed = true; killed; ++step) {
    ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "first"), Delivery::Delivered);
    ASSERT_EQ(DeliverToMailbox(system.directory(), "Carl Dorn", "second"), Delivery::Delivered);
    // The child shows each message (a line on the pipe) before it removes it.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    killed = RunKilledAt(step, [&] {
      ClaimedMessage message;
      while (message.claimOldest(system.directory(), "Carl Dorn")) {
        std::string shown = message.bytes() + "\n";
        if (write(ends[1], shown.data(), shown.size()) < 0) _exit(1);
        message.remove();
      }
    });
    ::close(ends[1]);
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
      shown.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    // Whatever was not shown is still there, whole, in its order; nothing stays claimed.
    std::vector<std::string> left = readAll("Carl Dorn");
    std::string all = shown;
    for (const std::string& message : left) all += message + "\n";
    EXPECT_TRUE(all == "first\nsecond\n" || all == "first\nfirst\nsecond\n" ||
                all == "first\nsecond\nsecond\n")
        << "step " << step << ": shown " << shown;
    for (const char* sub : {"new", "cur"}) EXPECT_TRUE(namesIn("Carl Dorn", sub).empty()) << "step " << step;
  }
  EXPECT_GT(step, 10);
}

}  // namespace
