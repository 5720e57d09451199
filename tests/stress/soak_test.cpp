// The concurrency soak: 8 sender processes (6 to single lines, 2 to all lines) and 2 reader
// processes (one through the message file, one through the show screen) on one BBS, 2,000
// sends in all. Every file a reader opens is a complete message, no message is deleted that
// was not shown (a newer one may replace it), and no temporary file is left anywhere.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "message/message_file.hpp"
#include "tests/message/exchange_messages.hpp"
#include "tests/message/exchange_processes.hpp"
#include "tests/message/message_test_support.hpp"

namespace {

// Every file below `directory` that is not a line's message file.
std::vector<std::string> LeftOverFiles(const std::string& directory) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const bool messageFile = entry.path().parent_path().filename() == "VELDRIN" &&
                             name.rfind("VELDRIN.", 0) == 0 &&
                             name.find_first_not_of("0123456789", 8) == std::string::npos;
    const bool testFile = name == "lock" || name == "stop" || name.rfind("log.", 0) == 0;
    if (!messageFile && !testFile) left.push_back(entry.path().string());
  }
  return left;
}

struct Reader {
  const char* kind;  // "read": through the message file; "show": through the show screen
  int line;
};

struct Sender {
  const char* target;  // a line, or "all"
  int writer;
  int count;
};

constexpr int HighestLine = 3;
constexpr Reader Readers[] = {{"read", 1}, {"show", 2}};
constexpr Sender Senders[] = {{"1", 1, 300}, {"1", 2, 300}, {"1", 3, 300},   {"2", 4, 300},
                              {"2", 5, 300}, {"3", 6, 300}, {"all", 7, 100}, {"all", 8, 100}};

}  // namespace

TEST(ConcurrencySoak, EightSendersTwoReadersTwoThousandMessages) {
  ScratchSystem system;
  const std::string& root = system.directory();
  const std::string stopFile = root + "stop";
  const auto started = std::chrono::steady_clock::now();

  std::vector<pid_t> readerProcesses;
  for (const Reader& reader : Readers) {
    readerProcesses.push_back(
        SpawnExchangeDriver({"exchange_driver", reader.kind, root, std::to_string(reader.line), stopFile,
                             root + "log.reader" + std::to_string(reader.line)}));
  }
  std::vector<pid_t> senderProcesses;
  int sends = 0;
  for (const Sender& sender : Senders) {
    sends += sender.count;
    senderProcesses.push_back(
        SpawnExchangeDriver({"exchange_driver", "send", root, sender.target, std::to_string(HighestLine),
                             std::to_string(sender.writer), std::to_string(sender.count),
                             root + "log.writer" + std::to_string(sender.writer)}));
  }
  ASSERT_GE(sends, 2000);
  for (pid_t child : senderProcesses) EXPECT_EQ(WaitForExit(child), 0);
  WriteWholeFile(stopFile, "");
  for (pid_t child : readerProcesses) ASSERT_EQ(WaitForExit(child), 0);

  for (const Reader& reader : Readers) {
    std::map<long long, int> shown;
    for (const ExchangeEvent& event : ReadExchangeLog(root + "log.reader" + std::to_string(reader.line))) {
      EXPECT_NE(event.kind, "T") << "an incomplete message opened on line " << event.id;
      EXPECT_NE(event.kind, "X") << reader.kind << ": parts of different messages shown with " << event.id;
      if (event.kind == "S") ++shown[event.id];
    }
    std::set<long long> replaced;
    std::vector<long long> written;
    for (const Sender& sender : Senders) {
      for (const ExchangeEvent& event :
           ReadExchangeLog(root + "log.writer" + std::to_string(sender.writer))) {
        if (event.extra != reader.line) continue;
        if (event.kind == "R") replaced.insert(event.id);
        if (event.kind == "W") written.push_back(event.id);
      }
    }
    size_t deletedUnseen = 0;
    for (long long id : written) {
      if (shown.count(id) == 0 && replaced.count(id) == 0) ++deletedUnseen;
    }
    EXPECT_EQ(deletedUnseen, 0u) << reader.kind << ": messages deleted without being shown";
    for (const auto& [id, times] : shown) EXPECT_EQ(times, 1) << reader.kind << ": " << id << " shown twice";
    std::printf("soak: %s reader on line %d showed %zu of %zu messages written to it\n", reader.kind,
                reader.line, shown.size(), written.size());
  }
  const std::string lastOfLine3 = ReadWholeFile(*MessageFilePath(root, 3));
  EXPECT_EQ(lastOfLine3, ExchangeMessageBytes(ExchangeMessageId(lastOfLine3)));
  EXPECT_EQ(LeftOverFiles(root), std::vector<std::string>{});
  const auto seconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
          .count() /
      1000.0;
  std::printf("soak: %d sends by %zu senders, %zu readers, %.1f s\n", sends, std::size(Senders),
              std::size(Readers), seconds);
}
