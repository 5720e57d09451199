// SPDX-License-Identifier: MIT
// Several senders and two readers as real processes on one system directory: every message
// a reader opens is complete, sender, subject and body on the screen belong to one message,
// and no message disappears without having been shown or replaced by a newer one.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>

#include "message/message_format.hpp"
#include "tests/message/exchange_messages.hpp"
#include "tests/message/exchange_processes.hpp"
#include "tests/message/message_test_support.hpp"

namespace {

struct Reader {
  const char* kind;  // "read": through the message file; "show": through the show screen
  int line;
};

struct Sender {
  const char* target;
  int writer;
  int count;
};

}  // namespace

TEST(MessageExchangeProcesses, ReadersSeeWholeMessagesAndDeleteOnlyWhatTheyShowed) {
  ScratchSystem system;
  const std::string& root = system.directory();
  const std::string stopFile = root + "stop";
  const int highest = 3;
  const Reader readers[] = {{"read", 1}, {"show", 2}};
  const Sender senders[] = {{"1", 1, 150},  {"1", 2, 150}, {"1", 3, 150},
                            {"all", 4, 60}, {"2", 5, 150}, {"2", 6, 150}};

  std::vector<pid_t> readerProcesses;
  for (const Reader& reader : readers) {
    readerProcesses.push_back(
        SpawnExchangeDriver({"exchange_driver", reader.kind, root, std::to_string(reader.line), stopFile,
                             root + "log.reader" + std::to_string(reader.line)}));
  }
  std::vector<pid_t> senderProcesses;
  for (const Sender& sender : senders) {
    senderProcesses.push_back(
        SpawnExchangeDriver({"exchange_driver", "send", root, sender.target, std::to_string(highest),
                             std::to_string(sender.writer), std::to_string(sender.count),
                             root + "log.writer" + std::to_string(sender.writer)}));
  }
  for (pid_t child : senderProcesses) EXPECT_EQ(WaitForExit(child), 0);
  WriteBytes(stopFile, "");
  for (pid_t child : readerProcesses) ASSERT_EQ(WaitForExit(child), 0);

  for (const Reader& reader : readers) {
    std::multiset<long long> shown;
    for (const ExchangeEvent& event : ReadExchangeLog(root + "log.reader" + std::to_string(reader.line))) {
      EXPECT_NE(event.kind, "T") << "torn message opened on line " << event.id;
      EXPECT_NE(event.kind, "X") << reader.kind << ": parts of different messages shown with " << event.id;
      if (event.kind == "S") shown.insert(event.id);
    }
    std::set<long long> replaced;
    std::vector<long long> written;
    for (const Sender& sender : senders) {
      for (const ExchangeEvent& event :
           ReadExchangeLog(root + "log.writer" + std::to_string(sender.writer))) {
        if (event.extra != reader.line) continue;
        if (event.kind == "R") replaced.insert(event.id);
        if (event.kind == "W") written.push_back(event.id);
      }
    }
    EXPECT_EQ(written.size(), reader.line == 1 ? 510u : 360u);
    for (long long id : written) {
      EXPECT_TRUE(shown.count(id) == 1 || replaced.count(id) == 1)
          << reader.kind << ": message " << id << " vanished unseen (shown " << shown.count(id) << " times)";
    }
    for (long long id : shown) EXPECT_EQ(shown.count(id), 1u) << reader.kind << ": " << id << " shown twice";
    std::printf("%s reader on line %d: shown %zu of %zu\n", reader.kind, reader.line, shown.size(),
                written.size());
  }

  // The line nobody read holds its last message whole, and nothing private is left over.
  std::string bytes = ReadBytes(*MessageFilePath(root, 3));
  EXPECT_EQ(bytes, ExchangeMessageBytes(ExchangeMessageId(bytes)));
  EXPECT_EQ(system.messageDirectoryNames(), std::vector<std::string>{"VELDRIN.3"});
}
