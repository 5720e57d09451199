// SPDX-License-Identifier: MIT
#include "host/process/door_runner.hpp"
#include "app/settings.hpp"
#include "base/bbs_files.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/program_flow.hpp"
#include "base/file_bytes.hpp"
#include "host/bbs/delivery_notice.hpp"
#include "host/bbs/online_file.hpp"
#include "host/bbs/synchronet_online.hpp"
#include "host/bbs/synchronet_telegram.hpp"
#include "host/bbs/wwiv_message.hpp"
#include "host/bbs/wwiv_online.hpp"
#include "host/core/real_host.hpp"
#include "host/core/sysop_note.hpp"
#include "host/line/local_charset.hpp"
#include "host/process/run_setup.hpp"
#include "host/process/signal_watch.hpp"
#include "host/terminal/screen_size.hpp"

namespace {

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

int Refuse(const std::string& error) {
  WriteNote(error);
  SendToSystemLog(error);
  return RefusedRunStatus;
}

// A caller without ANSI could read none of the screens: one plain line says why, and the
// run ends as a finished one.
constexpr const char* NeedsAnsiLine = "Veldrin needs an ANSI terminal; please call again with ANSI on.\r\n";

bool CallerWithoutAnsi(const HostOptions& options) {
  return options.plainTerminal || options.charset == HostOptions::Charset::Ascii;
}

int TellNeedsAnsi(const HostOptions& options) {
  const int fd = options.remoteFd.value_or(STDOUT_FILENO);
  WriteAllBytes(fd, NeedsAnsiLine);
  return 0;
}

// The sysop's own terminal when it is smaller than the screens: one plain line says so.
bool TellIfLocalScreenTooSmall(const HostOptions& options) {
  winsize size{};
  if (options.remoteFd || options.stdio || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  if (!ScreenTooSmall(size.ws_col, size.ws_row)) return false;
  // The terminal is still as the shell left it, turning LF into CR LF.
  WriteAllBytes(STDOUT_FILENO, ScreenTooSmallLine(size.ws_col, size.ws_row) + "\n");
  return true;
}

// The number of records in ONLINE.PRO; a file that is there but cannot be read whole is a
// note (a missing one is a board where nobody has been online yet; a system directory that
// is no directory has a note of its own).
int ReadOnlineRecordCount(HostOptions& options) {
  const std::string path = PathInDirectory(options.systemDirectory, OnlineFileName).value_or("");
  const OnlineFileContent content = ReadOnlineFileContent(path);
  const std::string problem = content.problem();
  if (content.error != ENOENT && content.error != ENOTDIR && !problem.empty()) {
    const std::string shown = WithoutControlCharacters(path);
    options.sysopNotes.push_back(content.error != 0 ? "cannot read " + shown + ": " + problem
                                                    : shown + " " + problem);
  }
  return static_cast<int>(content.records.size());
}

// ---- connections --------------------------------------------------------------------------

TerminalCharset RemoteCharset(const HostOptions& options) {
  return options.charset == HostOptions::Charset::Utf8 ? TerminalCharset::Utf8 : TerminalCharset::Cp437;
}

KeyDialect RemoteKeys(const HostOptions& options) {
  switch (EffectiveKeys(options)) {
    case HostOptions::Keys::AnsiBbs:
      return KeyDialect::AnsiBbs;
    case HostOptions::Keys::Xterm:
      return KeyDialect::Xterm;
    case HostOptions::Keys::Auto:
      break;
  }
  return KeyDialect::Auto;
}

// A terminal of the process's own that is not the caller's connection.
int OwnTerminal(int fd, int remoteFd) { return fd != remoteFd && isatty(fd) ? fd : -1; }

// The signal watch is installed first: a send to a caller who has stopped reading gives up
// when a signal comes.
RealHost::Connections ConnectionsFor(const HostOptions& options) {
  RealHost::Connections connections;
  connections.localCharset = LocalCharset();
  connections.remoteCharset = RemoteCharset(options);
  connections.screenLinesFromWindow = options.telnet && !options.screenLinesFixed;
  bool utf8 = connections.remoteCharset == TerminalCharset::Utf8;
  bool identifyTerminal = !options.keys.has_value();
  if (options.stdio) {
    connections.remote =
        RemoteLine::Settings{STDIN_FILENO, STDOUT_FILENO,         options.telnet,  RemoteKeys(options),
                             utf8,         SignalWatch::wakeFd(), identifyTerminal};
  } else if (options.remoteFd) {
    int fd = *options.remoteFd;
    connections.remote = RemoteLine::Settings{
        fd, fd, options.telnet, RemoteKeys(options), utf8, SignalWatch::wakeFd(), identifyTerminal};
    connections.localInputFd = OwnTerminal(STDIN_FILENO, fd);
    connections.localOutputFd = OwnTerminal(STDOUT_FILENO, fd);
  } else {
    connections.localInputFd = STDIN_FILENO;
    connections.localOutputFd = STDOUT_FILENO;
  }
  return connections;
}

// ---- the run's own end --------------------------------------------------------------------

// A value of the door's VELDRIN.INI, where the door reads its settings: through the host,
// which reads the file once for the run.
std::string DoorSetting(RealHost& host, const char* key) {
  char value[16] = {};
  host.readIniValue(
      PathInDirectory(host.data().config.extensionDirectory, SettingsFileName).value_or("").c_str(), key,
      value, sizeof value - 1);
  return value;
}

// The caller's time from the drop file and IdleMinutes; the notices in the door's Language.
void StartRunLimits(RealHost& host, const HostOptions& options, int16_t language) {
  std::optional<std::chrono::seconds> timeLeft;
  if (options.secondsLeft) timeLeft = std::chrono::seconds(*options.secondsLeft);
  host.startRunLimits(timeLeft, IdleTime(DoorSetting(host, "IdleMinutes")), language);
}

// ---- telling a caller now -----------------------------------------------------------------

// Under a BBS with its own way of telling a caller at once (Synchronet's directories or
// WWIV's in VELDRIN.INI), the message files as they are before the run; nothing otherwise.
std::optional<MessageFiles> WatchDeliveries(const HostOptions& options, IniFiles& settingsFiles,
                                            const HostDataBlock& block) {
  const std::string& settings =
      settingsFiles.text(PathInDirectory(options.extensionDirectory, SettingsFileName).value_or(""));
  if (SynchronetDirectoriesOf(settings, options).ctrl.empty() && WwivDirectory(settings, options).empty())
    return std::nullopt;
  return LookAtMessageFiles(block.systemDirectory, block.config.highestLine);
}

// Each message the run placed for a caller listed online is told to them with the BBS's own
// notice; a failure is a line in the BBS's log.
void TellDeliveries(const MessageFiles& before, const HostOptions& options, IniFiles& settingsFiles,
                    const HostDataBlock& block, int16_t language) {
  constexpr size_t LongestReaderEntry = 40;
  const std::string& settings =
      settingsFiles.text(PathInDirectory(options.extensionDirectory, SettingsFileName).value_or(""));
  std::string readerEntry = FindIniValue(settings, "ReaderEntry").substr(0, LongestReaderEntry);
  if (readerEntry.empty()) readerEntry = DefaultReaderEntry;
  const std::string text = DeliveryNoticeText(language, block.user.name, readerEntry);
  const HostOptions::Name name = options.name.value_or(HostOptions::Name::Alias);
  std::vector<std::string> problems;
  if (const SynchronetDirectories sbbs = SynchronetDirectoriesOf(settings, options); !sbbs.ctrl.empty())
    problems.push_back(
        TellOnSynchronet(sbbs.ctrl, sbbs.data, name, before, block.user.name, block.lineNumber, text));
  if (const std::string wwiv = WwivDirectory(settings, options); !wwiv.empty())
    problems.push_back(TellOnWwiv(wwiv, name, before, block.user.name, block.lineNumber, text));
  for (const std::string& problem : problems) {
    if (!problem.empty()) TellSysop("cannot tell the caller: " + problem);
  }
}

// ---- the door's call ----------------------------------------------------------------------

void CallDoor(const HostOptions& options, const char* programName) {
  std::vector<std::string> words{programName};
  words.insert(words.end(), options.doorArguments.begin(), options.doorArguments.end());
  std::vector<char*> arguments;
  arguments.reserve(words.size() + 1);
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  VeldrinEntry(static_cast<int>(words.size()), arguments.data());
}

}  // namespace

int TellWaiting(HostOptions options) {
  std::string error = CompleteHostOptions(options, CurrentDirectory());
  if (!error.empty()) return Refuse(error);
  IniFiles settings;
  const int onlineRecords = static_cast<int>(
      ReadOnlineFile(PathInDirectory(options.systemDirectory, OnlineFileName).value_or("")).size());
  RealHost host(RealHost::Connections{});  // no terminal: nothing is drawn
  host.data() = MakeDataBlock(options, onlineRecords);
  host.shareIniFiles(settings);
  Host* previous = HostInstall(&host);
  const int count = WaitingMessageCount();
  HostInstall(previous);
  if (options.count) std::printf("%d\n", count);
  return count > 0 ? MessagesWaitingStatus : NoMessageWaitingStatus;
}

int RunDoor(HostOptions options, const char* programName) {
  std::string error = CompleteHostOptions(options, CurrentDirectory());
  if (error.empty()) error = BrokenSetup(options);
  if (!error.empty()) return Refuse(error);
  if (CallerWithoutAnsi(options)) return TellNeedsAnsi(options);
  if (TellIfLocalScreenTooSmall(options)) return 0;
  // Under Synchronet and WWIV the list comes from their own files; a failure leaves the last list.
  IniFiles settings;  // VELDRIN.INI is read once for the whole run
  for (const std::string& online :
       {RefreshOnlineFromSynchronet(options, settings), RefreshOnlineFromWwiv(options, settings)}) {
    if (!online.empty()) options.sysopNotes.push_back(online);
  }
  const int onlineRecords = ReadOnlineRecordCount(options);
  for (const std::string& note : SysopNotes(options, onlineRecords, settings)) TellSysop(note);
  HostDataBlock block = MakeDataBlock(options, onlineRecords);
  RunDirectory workingDirectory;
  if (!workingDirectory.error().empty()) return Refuse(workingDirectory.error());
  const std::optional<MessageFiles> deliveries = WatchDeliveries(options, settings, block);

  SignalWatch signals;
  RealHost host(ConnectionsFor(options));
  host.data() = block;
  host.shareIniFiles(settings);
  Host* previous = HostInstall(&host);
  // The host's own texts in the door's Language, read as the door reads its settings.
  const int16_t language = ReadSettings().language;
  StartRunLimits(host, options, language);
  try {
    CallDoor(options, programName);
  } catch (const RealHostExit&) {
  }
  host.finish();
  host.restoreTerminals();
  HostInstall(previous);
  if (deliveries) TellDeliveries(*deliveries, options, settings, block, language);
  return 0;
}
