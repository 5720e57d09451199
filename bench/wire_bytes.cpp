// The wire-bytes benchmark: the bytes a caller receives for the typing job in the compose
// window and for each full screen of the door, on the test host with the real terminal
// encoder. Deterministic: every key arrives at a fixed virtual time.
//
//   wire_bytes [--job typing-job.json] [--charset cp437|utf8] [--steps steps.csv]

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/in_order_screen.hpp"
#include "bench/typing_job.hpp"
#include "bench/wire_recorder.hpp"
#include "message/compose_and_send.hpp"
#include "message/message_file.hpp"
#include "message/receive_and_show.hpp"

namespace {

constexpr uint32_t SubjectAt = 1000;
constexpr uint32_t TypingAt = 2000;
constexpr uint32_t StepMilliseconds = 100;
constexpr uint32_t PhaseMilliseconds = 1000;

struct Options {
  std::string job = VELDRIN_TYPING_JOB;
  TerminalCharset charset = TerminalCharset::Cp437;
  std::string stepsFile;
};

struct Sandbox {
  std::string directory;  // ends with '/'
  Sandbox() {
    char pattern[] = "/tmp/veldrin-bench-XXXXXX";
    directory = std::string(mkdtemp(pattern)) + "/";
    mkdir((directory + "VELDRIN").c_str(), 0755);
  }
  ~Sandbox() { std::system(("rm -rf '" + directory + "'").c_str()); }
};

void PrepareCaller(TestHost& host, const Sandbox& sandbox) {
  HostDataBlock& data = host.data();
  data.lineNumber = 2;
  data.systemDirectory = sandbox.directory;
  data.remoteIndicator = 1;
  data.user.name = "Ann Caller";
  data.user.level = 100;
  data.user.screenLines = 24;
  data.config.highestLine = 8;
  data.config.extensionDirectory = sandbox.directory;
}

RunState ComposeRun(const Sandbox& sandbox) {
  RunState run;
  run.Language = 1;
  run.ScrollMode = 1;
  run.TargetLine = 5;
  run.MessagePath = MessageFilePath(sandbox.directory, 5).value_or("");
  run.RecipientName = "Bob Sysop";
  run.BuildStamp = "Build bench";
  return run;
}

size_t Median(std::vector<size_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PrintScreen(const char* name, size_t bytes, const ScreenModel& screen) {
  size_t yardstick = InOrderScreenBytes(screen);
  std::printf("  %-28s %6zu bytes   in order %6zu   ratio %.2f\n", name, bytes, yardstick,
              yardstick ? double(bytes) / double(yardstick) : 0.0);
}

// The compose screen, the typing job, the Esc menu, both pages and the abort.
bool ComposeBenchmark(const Options& options, const std::vector<TypingStep>& steps) {
  Sandbox sandbox;
  TestHost host;
  PrepareCaller(host, sandbox);
  WireRecorder wire(host, options.charset);
  RunState run = ComposeRun(sandbox);

  wire.mark(0, "compose screen");
  host.addRemoteBytes("Bench subject\r", SubjectAt);
  wire.mark(SubjectAt, "subject");
  wire.mark(TypingAt, "typing");
  for (size_t index = 0; index < steps.size(); ++index) {
    host.addRemoteBytes(AnsiBbsKeyBytes(steps[index].key), TypingAt + uint32_t(index) * StepMilliseconds);
  }
  uint32_t after = TypingAt + uint32_t(steps.size()) * StepMilliseconds;
  const std::pair<const char*, const char*> menuSteps[] = {
      {"\x1b", "Esc menu"},   {"I", "information page"}, {"\r", "back to writing (info)"},
      {"\x1b", "Esc menu 2"}, {"H", "help page"},        {"\r", "back to writing (help)"},
      {"\x1b", "Esc menu 3"}, {"A", "abort and wipe"},
  };
  for (const auto& [bytes, phase] : menuSteps) {
    host.addRemoteBytes(bytes, after);
    wire.mark(after, phase);
    after += PhaseMilliseconds;
  }
  TestHost::Outcome outcome = host.run([&] { ComposeAndSend(run); });

  std::vector<size_t> typed;
  size_t jobTotal = 0;
  std::ofstream stepsFile;
  if (!options.stepsFile.empty()) stepsFile.open(options.stepsFile);
  if (stepsFile) stepsFile << "step,category,key,bytes\n";
  for (size_t index = 0; index < steps.size(); ++index) {
    uint32_t start = TypingAt + uint32_t(index) * StepMilliseconds;
    size_t bytes = wire.bytesBetween(start, start + StepMilliseconds);
    jobTotal += bytes;
    if (steps[index].category == "type") typed.push_back(bytes);
    if (stepsFile) stepsFile << index << "," << steps[index].category << "," << steps[index].key << "," << bytes << "\n";
  }
  std::printf("Typing job (%zu steps, keys in the ANSI-BBS dialect, %s caller)\n", steps.size(),
              options.charset == TerminalCharset::Utf8 ? "UTF-8" : "CP437");
  std::printf("  job total                    %6zu bytes\n", jobTotal);
  std::printf("  typed character median       %6zu bytes   (%zu typed, largest %zu)\n", Median(typed), typed.size(),
              typed.empty() ? size_t{0} : *std::max_element(typed.begin(), typed.end()));
  for (const char* category : {"move", "bs", "homeend"}) {
    size_t bytes = 0;
    for (size_t index = 0; index < steps.size(); ++index) {
      uint32_t start = TypingAt + uint32_t(index) * StepMilliseconds;
      if (steps[index].category == category) bytes += wire.bytesBetween(start, start + StepMilliseconds);
    }
    std::printf("  %-28s %6zu bytes\n", category, bytes);
  }
  std::printf("Compose screens\n");
  for (const char* phase : {"compose screen", "subject", "Esc menu", "information page", "back to writing (info)",
                            "help page", "back to writing (help)", "abort and wipe"}) {
    PrintScreen(phase, wire.bytesOf(phase), wire.screenAtEndOf(phase));
  }
  bool returned = outcome == TestHost::Outcome::Returned;
  bool shows = wire.terminalShowsModel(host.screen());
  std::printf("  run %s, terminal %s the model\n", returned ? "returned" : "did not return",
              shows ? "shows" : "DOES NOT show");
  return returned && shows;
}

// The announcement and the reading screen of a waiting message.
bool ReadingBenchmark(const Options& options, const std::string& body) {
  Sandbox sandbox;
  TestHost host;
  PrepareCaller(host, sandbox);
  WireRecorder wire(host, options.charset);
  RunState run;
  run.Language = 1;
  run.ScrollMode = 1;
  WriteMessageFile(MessageFilePath(sandbox.directory, 2).value_or(""),
                   MessageFileBytes("Bob Sysop", 5, "Bench subject", body.c_str()));
  wire.mark(0, "announcement");
  host.addRemoteBytes("\r", 1000);
  wire.mark(1000, "reading screen");
  host.addRemoteBytes("\x1b[B\x1b[B\x1b[B", 2000);
  wire.mark(2000, "three rows down");
  host.addRemoteBytes("\x1b", 3000);
  wire.mark(3000, "end of reading");
  TestHost::Outcome outcome = host.run([&] { ShowWaitingMessage(run); });
  std::printf("Reading screens\n");
  for (const char* phase : {"announcement", "reading screen", "three rows down", "end of reading"}) {
    PrintScreen(phase, wire.bytesOf(phase), wire.screenAtEndOf(phase));
  }
  bool returned = outcome == TestHost::Outcome::Returned;
  std::printf("  run %s\n", returned ? "returned" : "did not return");
  return returned;
}

Options ParseOptions(int count, char** arguments) {
  Options options;
  for (int index = 1; index + 1 < count; index += 2) {
    std::string name = arguments[index];
    std::string value = arguments[index + 1];
    if (name == "--job") options.job = value;
    if (name == "--charset") options.charset = value == "utf8" ? TerminalCharset::Utf8 : TerminalCharset::Cp437;
    if (name == "--steps") options.stepsFile = value;
  }
  return options;
}

}  // namespace

int main(int count, char** arguments) {
  Options options = ParseOptions(count, arguments);
  std::vector<TypingStep> steps = ReadTypingJob(options.job);
  if (steps.empty()) {
    std::fprintf(stderr, "wire_bytes: cannot read the typing job %s\n", options.job.c_str());
    return 2;
  }
  std::string paragraph;
  for (const TypingStep& step : steps) {
    if (step.category == "type") paragraph += step.key;
  }
  bool composed = ComposeBenchmark(options, steps);
  bool read = ReadingBenchmark(options, paragraph);
  return composed && read ? 0 : 1;
}
