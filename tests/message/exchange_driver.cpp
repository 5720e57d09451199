// A test driver for the message exchange between real processes. A sender writes numbered
// messages to one line or to all lines; a reader keeps showing and removing the messages of
// its line. Every message's bytes follow from its number, so a reader can tell a complete
// message from a torn one. Each process logs what it did, one line per event:
//   W <id> <line>   written            R <id> <line>   replaced by the next write
//   S <id>          opened and shown   T <line>        opened and found incomplete
//   D <id> <how>    removal outcome
// Writers hold <system>/lock around each send, and the reader around each removal, so that
// the log tells which message a send replaced. Opening and showing take no lock.
//
//   exchange_driver send <system> <line|all> <highest> <writer> <count> <log>
//   exchange_driver read <system> <line> <stop-file> <log>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "message/message_file.hpp"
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

// The lock that orders sends and removals for the log's sake.
class ExchangeLock {
 public:
  explicit ExchangeLock(const std::string& system)
      : descriptor(open((system + "lock").c_str(), O_RDWR | O_CREAT, 0644)) {
    flock(descriptor, LOCK_EX);
  }
  ~ExchangeLock() { close(descriptor); }

 private:
  int descriptor;
};

void LogReplaced(EventLog& log, const std::string& system, int line) {
  WaitingMessage waiting;
  if (waiting.open(*MessageFilePath(system, line)) != 0) return;
  long long id = ExchangeMessageId(waiting.rawBytes());
  log.add("R", id, line);
}

int Send(const std::string& system, const char* target, int highest, int writer, int count, EventLog& log) {
  bool allLines = std::strcmp(target, "all") == 0;
  int line = allLines ? 0 : std::atoi(target);
  for (int sequence = 0; sequence < count; ++sequence) {
    long long id = static_cast<long long>(writer) * 1000000 + sequence;
    std::string bytes = ExchangeMessageBytes(id);
    {
      ExchangeLock lock(system);
      for (int each = 1; each <= highest; ++each) {
        if (allLines || each == line) LogReplaced(log, system, each);
      }
      int16_t result = allLines ? WriteMessageToAllLines(system, static_cast<int16_t>(highest), bytes)
                                : WriteMessageFile(*MessageFilePath(system, line), bytes);
      if (result != 0) return 2;
      for (int each = 1; each <= highest; ++each) {
        if (allLines || each == line) log.add("W", id, each);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(1000 * (sequence % 5)));
  }
  return 0;
}

int Read(const std::string& system, int line, const char* stopFile, EventLog& log) {
  std::string path = *MessageFilePath(system, line);
  for (uint32_t pass = 0;; ++pass) {
    bool stopping = access(stopFile, F_OK) == 0;
    WaitingMessage message;
    if (message.open(path) != 0) {
      if (stopping) return 0;
      std::this_thread::yield();
      continue;
    }
    long long id = ExchangeMessageId(message.rawBytes());
    if (id < 0 || message.rawBytes() != ExchangeMessageBytes(id)) {
      log.add("T", line, 0);
    } else {
      log.add("S", id, 0);
    }
    // The caller reads for a while; senders keep sending meanwhile.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (pass % 7)));
    ExchangeLock lock(system);
    log.add("D", id, static_cast<long long>(message.removeIfShown()));
  }
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount == 8 && std::strcmp(arguments[1], "send") == 0) {
    EventLog log(arguments[7]);
    return Send(arguments[2], arguments[3], std::atoi(arguments[4]), std::atoi(arguments[5]),
                std::atoi(arguments[6]), log);
  }
  if (argumentCount == 6 && std::strcmp(arguments[1], "read") == 0) {
    EventLog log(arguments[5]);
    return Read(arguments[2], std::atoi(arguments[3]), arguments[4], log);
  }
  std::fprintf(stderr, "%s", "usage: exchange_driver send|read ...\n");
  return 1;
}
