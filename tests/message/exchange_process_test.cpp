// Several senders and one reader as real processes on one system directory: every message a
// reader opens is complete, and no message disappears without having been shown or replaced.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "message/message_file.hpp"
#include "tests/message/exchange_messages.hpp"
#include "tests/message/message_test_support.hpp"

namespace {

pid_t Spawn(const std::vector<std::string>& arguments) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    execv(MESSAGE_EXCHANGE_DRIVER, pointers.data());
    _exit(127);
  }
  return child;
}

int WaitFor(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Event {
  std::string kind;
  long long id;
  long long extra;
};

std::vector<Event> ReadLog(const std::string& path) {
  std::vector<Event> events;
  std::istringstream lines(ReadWholeFile(path));
  Event event;
  while (lines >> event.kind >> event.id >> event.extra) events.push_back(event);
  return events;
}

}  // namespace

TEST(MessageExchangeProcesses, ReaderSeesOnlyWholeMessagesAndDeletesOnlyWhatItShowed) {
  ScratchSystem system;
  const std::string& root = system.directory();
  const std::string stopFile = root + "stop";
  const int readerLine = 1;
  const int highest = 3;

  pid_t reader = Spawn({"exchange_driver", "read", root, std::to_string(readerLine), stopFile, root + "log.reader"});
  struct Sender {
    const char* target;
    int writer;
    int count;
  };
  const Sender senders[] = {{"1", 1, 150}, {"1", 2, 150}, {"1", 3, 150}, {"all", 4, 60}, {"2", 5, 100}};
  std::vector<pid_t> children;
  for (const Sender& sender : senders) {
    children.push_back(Spawn({"exchange_driver", "send", root, sender.target, std::to_string(highest),
                              std::to_string(sender.writer), std::to_string(sender.count),
                              root + "log.writer" + std::to_string(sender.writer)}));
  }
  for (pid_t child : children) EXPECT_EQ(WaitFor(child), 0);
  WriteWholeFile(stopFile, "");
  ASSERT_EQ(WaitFor(reader), 0);

  std::multiset<long long> shown;
  std::map<long long, long long> outcomes;
  for (const Event& event : ReadLog(root + "log.reader")) {
    EXPECT_NE(event.kind, "T") << "torn message opened on line " << event.id;
    if (event.kind == "S") shown.insert(event.id);
    if (event.kind == "D") ++outcomes[event.extra];
  }
  std::set<long long> replaced;
  std::vector<long long> writtenToReader;
  for (const Sender& sender : senders) {
    for (const Event& event : ReadLog(root + "log.writer" + std::to_string(sender.writer))) {
      if (event.extra != readerLine) continue;
      if (event.kind == "R") replaced.insert(event.id);
      if (event.kind == "W") writtenToReader.push_back(event.id);
    }
  }
  EXPECT_EQ(writtenToReader.size(), 510u);
  for (long long id : writtenToReader) {
    EXPECT_TRUE(shown.count(id) == 1 || replaced.count(id) == 1)
        << "message " << id << " vanished unseen (shown " << shown.count(id) << " times)";
  }
  for (long long id : shown) EXPECT_EQ(shown.count(id), 1u) << "message " << id << " shown twice";

  // The lines nobody read hold their last message whole, and nothing private is left over.
  for (int line = 2; line <= highest; ++line) {
    std::string bytes = ReadWholeFile(*MessageFilePath(root, line));
    EXPECT_EQ(bytes, ExchangeMessageBytes(ExchangeMessageId(bytes))) << line;
  }
  EXPECT_EQ(system.messageDirectoryNames(), (std::vector<std::string>{"VELDRIN.2", "VELDRIN.3"}));
  std::printf("shown %zu of %zu; removals: removed %lld, newer kept %lld\n", shown.size(),
              writtenToReader.size(), outcomes[0], outcomes[2]);
}
