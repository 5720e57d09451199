// SPDX-License-Identifier: MIT
// A test driver for the message exchange between real processes. A sender writes numbered
// messages to one line or to all lines; a reader keeps showing and removing the messages of
// its line, either through the message file alone ("read") or through the whole show
// screen on a test host ("show"). Every message's bytes follow from its number, so a
// reader can tell a complete message from a torn one. Each process logs, one line each:
//   W <id> <line>   written            R <id> <line>   replaced by the next write
//   S <id> 0        opened and shown   T <line> 0      opened and found incomplete
//   X <id> 0        the screen showed parts of different messages
//   F <id> <line>   the send reported failed (line 0: a send to all lines); the sender goes on
// Writers hold <truth>/lock around each send, so that what a send replaced can be told:
// the message waiting under the line's name, and any that a reader has just moved aside to
// compare it. Readers take no lock. <truth> is the system directory as its own disk has it
// (the same as <system> unless the writers reach it through a network mount), so that what
// was replaced is seen past any cache of the mount.
//
//   exchange_driver send <system> <line|all> <highest> <writer> <count> <log> [<truth>]
//   exchange_driver read|show <system> <line> <stop-file> <log>
// By name, a sender delivers to the mailbox of caller <caller> (a number that picks a name)
// and logs "W <id> <caller>", retrying a moment later while the mailbox is full; a reader
// claims and removes the oldest message of its caller's mailbox and logs "S <id> <caller>":
//   exchange_driver mailsend <system> <caller> <writer> <count> <log>
//   exchange_driver mailread <system> <caller> <stop-file> <log>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "base/dos_text_file.hpp"
#include "host/testing/test_host.hpp"
#include "message/mailbox.hpp"
#include "message/message_delivery.hpp"
#include "message/message_store.hpp"
#include "message/receive_and_show.hpp"
#include "tests/message/exchange_messages.hpp"

namespace {

// Appends one line to a log file with a single write, so lines of one process stay whole.
class EventLog {
 public:
  explicit EventLog(const char* path) : descriptor(open(path, O_WRONLY | O_CREAT | O_APPEND, 0644)) {}
  ~EventLog() { close(descriptor); }
  void add(const char* kind, long long id, long long extra) {
    char line[64];
    int length = std::snprintf(line, sizeof line, "%s %lld %lld\n", kind, id, extra);
    if (write(descriptor, line, static_cast<size_t>(length)) != length) std::abort();
  }

 private:
  int descriptor;
};

// The lock that keeps two sends apart, so each can tell what it replaced.
class SendLock {
 public:
  explicit SendLock(const std::string& system)
      : descriptor(open((system + "lock").c_str(), O_RDWR | O_CREAT, 0644)) {
    flock(descriptor, LOCK_EX);
  }
  ~SendLock() { close(descriptor); }

 private:
  int descriptor;
};

void LogIfMessage(EventLog& log, const std::string& path, int line) {
  WaitingMessage waiting;
  if (waiting.open(path) == WaitingMessage::Found::Message)
    log.add("R", ExchangeMessageId(waiting.rawBytes()), line);
}

// The waiting message, then those a reader holds aside, then the waiting message again: a
// message moved aside after the first look is seen aside, one put back (by a link or a
// rename) before the look aside is seen by the last look.
void LogReplaced(EventLog& log, const std::string& system, int line) {
  const std::string path = *MessageFilePath(system, line);
  LogIfMessage(log, path, line);
  const std::string prefix = std::filesystem::path(path).filename().string() + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(system + "VELDRIN", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".old") == 0) {
      LogIfMessage(log, entry.path().string(), line);
    }
  }
  LogIfMessage(log, path, line);
}

int Send(const std::string& system, const std::string& truth, const char* target, int highest, int writer,
         int count, EventLog& log) {
  bool allLines = std::strcmp(target, "all") == 0;
  int line = allLines ? 0 : std::atoi(target);
  for (int sequence = 0; sequence < count; ++sequence) {
    long long id = static_cast<long long>(writer) * 1000000 + sequence;
    std::string bytes = ExchangeMessageBytes(id);
    {
      SendLock lock(truth);
      for (int each = 1; each <= highest; ++each) {
        if (allLines || each == line) LogReplaced(log, truth, each);
      }
      int16_t result = allLines ? WriteMessageToAllLines(system, static_cast<int16_t>(highest), bytes)
                                : WriteMessageFile(*MessageFilePath(system, line), bytes);
      if (result != 0) log.add("F", id, line);
      for (int each = 1; each <= highest && result == 0; ++each) {
        if (allLines || each == line) log.add("W", id, each);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (sequence % 5)));
  }
  return 0;
}

// The name of caller number `caller`; the names differ in letter case only from the way the
// readers spell them, as a drop file and the list may.
std::string CallerName(int caller, bool asTheReaderHasIt) {
  const std::string name = "Caller " + std::string(1, static_cast<char>('A' + caller)) + " Jos\x82";
  return asTheReaderHasIt ? name : "CALLER " + std::string(1, static_cast<char>('A' + caller)) + " JOS\x90";
}

int MailSend(const std::string& system, int caller, int writer, int count, EventLog& log) {
  for (int sequence = 0; sequence < count; ++sequence) {
    long long id = static_cast<long long>(writer) * 1000000 + sequence;
    Delivery result;
    while ((result = DeliverToMailbox(system, CallerName(caller, false), ExchangeMessageBytes(id))) ==
           Delivery::Full) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (result != Delivery::Delivered) return 2;
    log.add("W", id, caller);
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (sequence % 5)));
  }
  return 0;
}

// ---- readers ------------------------------------------------------------------------------

bool ReadTheMailbox(const std::string& system, int caller, uint32_t pass, EventLog& log) {
  ClaimedMessage message;
  if (!message.claimOldest(system, CallerName(caller, true))) return false;
  long long id = ExchangeMessageId(message.bytes());
  if (id < 0 || message.bytes() != ExchangeMessageBytes(id)) {
    log.add("T", caller, 0);
  } else {
    log.add("S", id, caller);
  }
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (pass % 7)));
  message.remove();
  return true;
}

// One pass of a reader: false when no message was waiting.
using ReaderPass = bool (*)(const std::string& system, int line, uint32_t pass, EventLog& log);

// The look of a run started with /L on `line`: whether a message waits there.
bool MessageWaitsFor(const std::string& system, int line) {
  MessageReader reader;
  reader.systemDirectory = system;
  reader.ownLine = reader.highestLine = line;
  return FindMessageFor(reader) == line;
}

bool ReadThroughTheFile(const std::string& system, int line, uint32_t pass, EventLog& log) {
  WaitingMessage message;
  if (!MessageWaitsFor(system, line) ||
      message.open(*MessageFilePath(system, line)) != WaitingMessage::Found::Message)
    return false;
  long long id = ExchangeMessageId(message.rawBytes());
  if (id < 0 || message.rawBytes() != ExchangeMessageBytes(id)) {
    log.add("T", line, 0);
  } else {
    log.add("S", id, 0);
  }
  // The caller reads for a while; senders keep sending meanwhile.
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (pass % 7)));
  message.removeIfShown();
  return true;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The show screen on a test host: Enter on the announcement, then Esc. Sender, subject and
// the first body row on the screen must all belong to the message the subject names.
bool ReadThroughTheScreen(const std::string& system, int line, uint32_t pass, EventLog& log) {
  if (!MessageWaitsFor(system, line)) return false;
  TestHost host;
  host.data().systemDirectory = system;
  host.data().lineNumber = static_cast<int16_t>(line);
  host.data().user.screenLines = 24;
  host.addLocalKeys("\r");
  host.addLocalKey(Key::Escape, 1 + pass % 7);  // virtual milliseconds of reading
  MessageRun run;
  run.language = 1;
  if (host.run([&run] { ShowWaitingMessage(run); }) != TestHost::Outcome::Returned) return true;
  const std::string subject = Trimmed(host.textRow(5).substr(23, 52));
  long long id = subject.size() > 1 && subject[0] == 'm' ? std::atoll(subject.c_str() + 1) : -1;
  bool matches = false;
  if (id >= 0) {
    const std::string bytes = ExchangeMessageBytes(id);
    const std::string text = TextFromDosBytes(bytes);
    const size_t bodyStart = text.find('\n', text.find('\n') + 1) + 1;
    const std::string firstBodyRow = text.substr(bodyStart, text.find('\n', bodyStart) - bodyStart);
    matches = Trimmed(host.textRow(4).substr(23, 52)) == text.substr(0, text.find('\n')) &&
              Trimmed(host.textRow(9).substr(9, 61)) == firstBodyRow;
  }
  log.add(matches ? "S" : "X", id, 0);
  return true;
}

int Read(ReaderPass readOnce, const std::string& system, int line, const char* stopFile, EventLog& log) {
  for (uint32_t pass = 0;; ++pass) {
    bool stopping = access(stopFile, F_OK) == 0;
    if (!readOnce(system, line, pass, log)) {
      if (stopping) return 0;
      std::this_thread::yield();
    }
  }
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if ((argumentCount == 8 || argumentCount == 9) && std::strcmp(arguments[1], "send") == 0) {
    EventLog log(arguments[7]);
    return Send(arguments[2], arguments[argumentCount == 9 ? 8 : 2], arguments[3], std::atoi(arguments[4]),
                std::atoi(arguments[5]), std::atoi(arguments[6]), log);
  }
  if (argumentCount == 7 && std::strcmp(arguments[1], "mailsend") == 0) {
    EventLog log(arguments[6]);
    return MailSend(arguments[2], std::atoi(arguments[3]), std::atoi(arguments[4]), std::atoi(arguments[5]),
                    log);
  }
  if (argumentCount == 6 && std::strcmp(arguments[1], "mailread") == 0) {
    EventLog log(arguments[5]);
    return Read(ReadTheMailbox, arguments[2], std::atoi(arguments[3]), arguments[4], log);
  }
  if (argumentCount == 6 &&
      (std::strcmp(arguments[1], "read") == 0 || std::strcmp(arguments[1], "show") == 0)) {
    EventLog log(arguments[5]);
    // The windows' temporary files go into a working directory of this reader's own, on
    // local disk.
    std::string work = (std::filesystem::temp_directory_path() / "veldrin-reader-XXXXXX").string();
    if (mkdtemp(work.data()) == nullptr || chdir(work.c_str()) != 0) return 3;
    ReaderPass pass = arguments[1][0] == 'r' ? ReadThroughTheFile : ReadThroughTheScreen;
    int result = Read(pass, arguments[2], std::atoi(arguments[3]), arguments[4], log);
    std::error_code error;
    std::filesystem::remove_all(work, error);
    return result;
  }
  std::fprintf(stderr, "%s", "usage: exchange_driver send|read|show ...\n");
  return 1;
}
