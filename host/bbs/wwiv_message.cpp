// SPDX-License-Identifier: MIT
#include "host/bbs/wwiv_message.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/file_bytes.hpp"
#include "base/file_descriptor.hpp"
#include "host/bbs/wwiv_online.hpp"

namespace {

// Builds a WWIV instance message as JSON and leaves it as a new file in the receiving node's
// scratch directory. TellOnWwiv reads the nodes once, lists the names shown online, works out
// which lines to tell and hands one message per line to SendWwivInstanceMessage. Errors travel
// back as strings, "" meaning success. Nothing is remembered between calls: a free file number is
// found by trying to create each in turn.
constexpr int MostMessageFiles = 1000;

// A JSON string of CP437 bytes: quotes, backslashes and control characters escaped, the
// bytes above 0x7F as they are (WWIV reads them without checking them as UTF-8).
std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char character : text) {
    // Compared unsigned: where char is signed, 0x82 would be negative, pass as a control character
    // and be escaped.
    const auto byte = static_cast<unsigned char>(character);
    if (character == '"' || character == '\\') {
      quoted += '\\';
      quoted += character;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{byte});
      quoted += escaped;
    } else {
      quoted += character;
    }
  }
  return quoted + "\"";
}

}  // namespace

std::string WwivInstanceMessageJson(const WwivInstanceMessage& message) {
  return "{\n    \"message_type\": \"system\",\n    \"from_instance\": " + std::to_string(message.fromNode) +
         ",\n    \"from_user\": " + std::to_string(message.fromUser) +
         ",\n    \"dest_inst\": " + std::to_string(message.toNode) +
         ",\n    \"daten\": " + std::to_string(message.unixTime) +
         ",\n    \"message\": " + JsonString(message.text) + "\n}";
}

std::string SendWwivInstanceMessage(const std::string& wwivDirectory, const WwivInstanceMessage& message) {
  const std::string scratch =
      WithTrailingSlash(wwivDirectory) + "e/" + std::to_string(message.toNode) + "/scratch/";
  for (int number = 0; number < MostMessageFiles; ++number) {
    const std::string path = scratch + "msg" + std::to_string(number) + ".json";
    // O_EXCL tests and creates in one step, so two senders cannot take the same number; a taken
    // one moves the loop on, while another error ends it.
    FileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660));
    if (!file.isOpen() && errno == EEXIST) continue;
    if (!file.isOpen()) return "cannot make " + WithoutControlCharacters(path) + ": " + std::strerror(errno);
    const bool written = WriteAllBytes(file.get(), WwivInstanceMessageJson(message));
    // Saved at once, since closing or unlinking may change errno before the error text is made.
    const int writeError = errno;
    file.reset();
    if (written) return "";
    // A partly written message must not stay for the node to read.
    unlink(path.c_str());
    return "cannot write " + WithoutControlCharacters(path) + ": " + std::strerror(writeError);
  }
  return "node " + std::to_string(message.toNode) + " has " + std::to_string(MostMessageFiles) +
         " instance messages waiting";
}

std::string TellOnWwiv(const std::string& wwivDirectory, HostOptions::Name name, const MessageFiles& before,
                       const std::string& sender, int16_t senderLine, const std::string& text) {
  std::string error;
  const std::vector<WwivInstance> instances = ReadWwivInstances(wwivDirectory, error);
  if (!error.empty()) return error;
  std::vector<std::string> listed;
  for (const WwivInstance& instance : instances) {
    const uint16_t user = ListedUserOnInstance(instance);
    // A free line still gets an entry, so that listed[n - 1] stays node n.
    listed.push_back(user == 0 ? "" : OnlineRecordOfUser(ReadWwivUser(wwivDirectory, user), name).name);
  }
  // Lines count from 1 and the vector from 0; a sender line outside the list is sent as user 0.
  const bool senderListed = senderLine >= 1 && senderLine <= static_cast<int>(instances.size());
  WwivInstanceMessage message{senderLine, senderListed ? instances[senderLine - 1].user : uint16_t{0}, 0,
                              static_cast<int64_t>(std::time(nullptr)), text};
  std::string firstError;
  for (int line : LinesToTell(MessagesPlacedSince(before, sender, senderLine, listed), listed, senderLine)) {
    message.toNode = line;
    std::string sent = SendWwivInstanceMessage(wwivDirectory, message);
    // A failure does not stop the rest: if node 2 fails and node 5 succeeds, node 5 has its
    // message and node 2's error is returned.
    if (firstError.empty()) firstError = sent;
  }
  return firstError;
}
