// SPDX-License-Identifier: MIT
#include "host/bbs/delivery_notice.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "base/file_bytes.hpp"
#include "host/process/host_options.hpp"
#include "message/mailbox.hpp"
#include "message/message_delivery.hpp"
#include "message/message_format.hpp"

namespace {

// The sender line and a recipient's name are short; what is past them is not needed here.
constexpr size_t HeadBytes = 2 * MessageParts::HeaderLineLength + 4;

// lstat does not follow a symlink, so a link in a message's place counts as no file. Missing,
// unreadable and non-regular entries all give the all-zero identity.
MessageFiles::Identity IdentityOf(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return {status.st_dev, status.st_ino};
}

// The sender line a message's first bytes begin with; "" when they have none.
std::string SenderLineIn(const std::string& head) {
  const size_t end = head.find("\r\n");
  return end == std::string::npos ? "" : head.substr(0, end);
}

// A file that cannot be read gives "" just as one without a line break does.
std::string SenderLineOf(const std::string& path) {
  std::string head;
  return ReadRegularFile(path, HeadBytes, head) ? SenderLineIn(head) : "";
}

}  // namespace

MessageFiles LookAtMessageFiles(const std::string& systemDirectory, int highestLine) {
  MessageFiles files{systemDirectory, {}, {}};
  // Taken before the files are looked at, so mail delivered while the loop runs still lies after
  // this moment.
  clock_gettime(CLOCK_REALTIME, &files.lookedAt);
  for (int line = 1; line <= highestLine; ++line) {
    const std::optional<std::string> path = MessageFilePath(systemDirectory, line);
    // A line without a path gets an empty identity too, because MessagesPlacedSince finds line n
    // at index n - 1.
    files.lines.push_back(path ? IdentityOf(*path) : MessageFiles::Identity{});
  }
  return files;
}

std::vector<PlacedMessage> MessagesPlacedSince(const MessageFiles& before, const std::string& sender,
                                               int16_t senderLine, const std::vector<std::string>& listed) {
  // Built with empty texts only for its first line, so the comparison uses the sender line in the
  // form that MessageFileBytes gives it.
  const std::string bytes = MessageFileBytes(sender, senderLine, "", "");
  const std::string senderLineText = SenderLineIn(bytes);
  std::vector<PlacedMessage> placed;
  for (size_t index = 0; index < before.lines.size(); ++index) {
    const int line = static_cast<int>(index) + 1;
    const std::optional<std::string> path = MessageFilePath(before.systemDirectory, line);
    if (!path) continue;
    const MessageFiles::Identity now = IdentityOf(*path);
    // Only a file present now with another device or inode than before is new; a message rewritten
    // in place would keep its inode and be passed over.
    if (now == MessageFiles::Identity{} || now == before.lines[index]) continue;
    if (SenderLineOf(*path) != senderLineText) continue;
    std::string recipient;
    if (const std::optional<std::string> to = RecipientFilePath(before.systemDirectory, line)) {
      std::string toBytes;
      // Without a readable recipient file the name stays "", which LinesToTell takes as a message
      // by line.
      if (ReadRegularFile(*to, HeadBytes, toBytes)) recipient = RecipientName(toBytes);
    }
    placed.push_back({line, recipient});
  }
  // Each listed caller's mailbox once, also for a caller listed on several lines.
  std::vector<std::string> looked;
  for (const std::string& name : listed) {
    const auto same = [&](const std::string& other) { return SameCaller(other, name); };
    if (name.empty() || std::any_of(looked.begin(), looked.end(), same)) continue;
    looked.push_back(name);
    for (const std::string& head :
         MailboxMessagesSince(before.systemDirectory, name, before.lookedAt, HeadBytes)) {
      if (SenderLineIn(head) == senderLineText) placed.push_back({0, name});
    }
  }
  return placed;
}

std::vector<int> LinesToTell(const std::vector<PlacedMessage>& placed, const std::vector<std::string>& listed,
                             int senderLine) {
  std::vector<int> lines;
  const auto tell = [&](int line) {
    if (line != senderLine && std::find(lines.begin(), lines.end(), line) == lines.end())
      lines.push_back(line);
  };
  for (const PlacedMessage& message : placed) {
    if (message.recipient.empty()) {
      // An empty recipient comes only with a real line of 1 or more, so the index cannot fall
      // below 0; a line past the list's end or a free line tells nobody.
      if (message.line <= static_cast<int>(listed.size()) && !listed[message.line - 1].empty())
        tell(message.line);
      continue;
    }
    for (size_t index = 0; index < listed.size(); ++index) {
      if (!listed[index].empty() && SameCaller(listed[index], message.recipient))
        tell(static_cast<int>(index) + 1);
    }
  }
  return lines;
}

std::string DeliveryNoticeText(int language, const std::string& sender, const std::string& readerEntry) {
  // Both names pass through here before they join the text, so "A|04B" is shown as "A!04B".
  const auto shown = [](std::string text) {
    text = WithoutControlCharacters(text);
    std::replace(text.begin(), text.end(), '|', '!');
    return text;
  };
  if (language == 2)
    return "Veldrin: " + shown(sender) + " hat dir eine Nachricht geschickt - lies sie mit " +
           shown(readerEntry) + ".";
  return "Veldrin: " + shown(sender) + " sent you a message - read it with " + shown(readerEntry) + ".";
}
