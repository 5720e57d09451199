// SPDX-License-Identifier: MIT
#include "host/core/sysop_note.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>

#include <cstring>
#include <ctime>
#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"

namespace {

constexpr int UserFacility = 1 << 3;
constexpr int WarningLevel = 4;

// A note as it is written: a path that holds an escape sequence or a line break must not
// act on the sysop's terminal or split the log's line.
std::string Inert(const std::string& note) {
  std::string inert;
  for (char character : note) {
    const auto byte = static_cast<unsigned char>(character);
    inert += byte < 0x20 || byte == 0x7F ? '?' : character;
  }
  return inert;
}

// "<12>Dec 25 17:04:05 veldrin[4242]: " and the note, cut at NoteLimit bytes.
std::string SystemLogLine(const std::string& note) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char head[64];
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  std::snprintf(head, sizeof head, "<%d>%s veldrin[%d]: ", UserFacility | WarningLevel, stamp,
                static_cast<int>(getpid()));
  return head + Inert(note.substr(0, NoteLimit));
}

}  // namespace

void SendToSystemLog(const std::string& note, const char* socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(socketPath) >= sizeof address.sun_path) return;
  std::strcpy(address.sun_path, socketPath);
  const FileDescriptor log(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!log.isOpen()) return;
  const std::string line = SystemLogLine(note);
  // MSG_DONTWAIT: a log daemon that is behind must not hold up the caller's run.
  (void)sendto(log.get(), line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<sockaddr*>(&address), sizeof address);
}

void WriteNote(const std::string& text) {
  std::string line = "veldrin: " + Inert(text);
  if (line.size() > NoteLimit - 1) line = line.substr(0, NoteLimit - 4) + "...";
  WriteNowOrNever(STDERR_FILENO, line + "\n");
}

void TellSysop(const std::string& note) {
  WriteNote("warning: " + note);
  SendToSystemLog(note);
}
