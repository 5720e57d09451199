// SPDX-License-Identifier: MIT
// The wire-bytes benchmark: the bytes a caller receives on the demo BBS for the menu, the
// compose screen, the typing job, the Esc menu and its pages, the save, the announcement and
// the reading screen, on the test host with the real terminal encoder. Deterministic: every
// key arrives at a fixed virtual time.
//
//   wire_bytes [--job typing-job.json] [--charset cp437|utf8] [--steps steps.csv] [--show STEP]
// --steps writes the bytes of every step of the job; --show prints what one step sent.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/program_flow.hpp"
#include "bench/in_order_screen.hpp"
#include "bench/typing_job.hpp"
#include "bench/wire_recorder.hpp"
#include "host/bbs/demo_bbs.hpp"

namespace {

constexpr uint32_t PhaseMilliseconds = 5000;  // room for the wipe's pauses (860 ms each)
constexpr uint32_t StepMilliseconds = 100;
constexpr int16_t SenderLine = 1;
constexpr int16_t ReaderLine = 5;
const std::string TypingPhase = "typing job";

struct Options {
  std::string job = VELDRIN_TYPING_JOB;
  TerminalCharset charset = TerminalCharset::Cp437;
  std::string stepsFile;
  int showStep = -1;
  std::string showPhase;
};

// A demo BBS in a directory of its own, removed at the end.
struct Sandbox {
  std::string directory;  // ends with '/'
  Sandbox() {
    char pattern[] = "/tmp/veldrin-bench-XXXXXX";
    directory = std::string(mkdtemp(pattern)) + "/";
    PrepareDemoBbs(directory);
  }
  ~Sandbox() { std::system(("rm -rf '" + directory + "'").c_str()); }
};

// The demo's caller on `line`, remote, on a 24-line screen.
void PrepareCaller(TestHost& host, const Sandbox& sandbox, int16_t line) {
  HostOptions options;
  options.systemDirectory = sandbox.directory;
  ApplyDemoDefaults(options);
  HostDataBlock& data = host.data();
  data.lineNumber = line;
  data.systemDirectory = sandbox.directory;
  data.remoteIndicator = 1;
  data.user.name = options.user.value_or("Sysop");
  data.user.level = options.level.value_or(100);
  data.user.screenLines = 24;
  data.config.highestLine = options.lines.value_or(8);
  data.config.extensionDirectory = sandbox.directory;
}

// Bytes as C escapes, for reading what a step sent.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (char character : bytes) {
    uint8_t byte = static_cast<uint8_t>(character);
    if (byte == 0x1B) {
      text += "\\e";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += character;
    }
  }
  return text;
}

size_t Median(std::vector<size_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each phase against its yardstick: the cells it changed, written once in order. A phase
// that sent nothing leaves the screen as the one before it.
void PrintPhases(const WireRecorder& wire, const std::vector<std::string>& phases, const Options& options) {
  static const ScreenModel blank;
  const ScreenModel* before = &blank;
  for (const std::string& phase : phases) {
    const ScreenModel& after = wire.sentIn(phase).empty() ? *before : wire.screenAtEndOf(phase);
    size_t yardstick = before == &blank ? InOrderScreenBytes(after, options.charset)
                                        : InOrderChangeBytes(*before, after, options.charset);
    size_t bytes = wire.bytesOf(phase);
    if (phase == options.showPhase)
      std::printf("%s sent: %s\n", phase.c_str(), Escaped(wire.sentIn(phase)).c_str());
    std::printf("  %-26s %6zu bytes", phase.c_str(), bytes);
    if (phase == TypingPhase) {
      std::printf("   (the job above)\n");
    } else if (yardstick == 0) {
      std::printf("   no cell changed\n");
    } else {
      std::printf("   written once in order %6zu   ratio %.2f\n", yardstick,
                  double(bytes) / double(yardstick));
    }
    before = &after;
  }
}

// Keys at fixed times, each starting a named phase.
struct Script {
  TestHost& host;
  WireRecorder& wire;
  std::vector<std::string> phases;
  uint32_t at = 0;

  void phase(const std::string& name, const std::string& keys = "") {
    if (!keys.empty()) host.addRemoteBytes(keys, at);
    wire.mark(at, name);
    phases.push_back(name);
    at += PhaseMilliseconds;
  }
};

void ReportTypingJob(const WireRecorder& wire, const std::vector<TypingStep>& steps, uint32_t typingAt,
                     const Options& options) {
  std::vector<size_t> typed;
  size_t jobTotal = 0;
  std::ofstream stepsFile;
  if (!options.stepsFile.empty()) stepsFile.open(options.stepsFile);
  if (stepsFile) stepsFile << "step,category,key,bytes\n";
  std::vector<std::pair<std::string, size_t>> categories = {
      {"type", 0}, {"move", 0}, {"bs", 0}, {"homeend", 0}};
  for (size_t index = 0; index < steps.size(); ++index) {
    uint32_t start = typingAt + uint32_t(index) * StepMilliseconds;
    size_t bytes = wire.bytesBetween(start, start + StepMilliseconds);
    jobTotal += bytes;
    if (steps[index].category == "type") typed.push_back(bytes);
    for (auto& [category, total] : categories) {
      if (category == steps[index].category) total += bytes;
    }
    if (stepsFile)
      stepsFile << index << "," << steps[index].category << "," << steps[index].key << "," << bytes << "\n";
  }
  if (options.showStep >= 0) {
    uint32_t start = typingAt + uint32_t(options.showStep) * StepMilliseconds;
    std::printf("step %d sent: %s\n", options.showStep,
                Escaped(wire.sentBetween(start, start + StepMilliseconds)).c_str());
  }
  std::printf("Typing job: %zu steps, keys in the ANSI-BBS dialect\n", steps.size());
  std::printf("  job total                  %6zu bytes\n", jobTotal);
  std::printf("  typed character median     %6zu bytes   (%zu typed, largest %zu)\n", Median(typed),
              typed.size(), typed.empty() ? size_t{0} : *std::max_element(typed.begin(), typed.end()));
  for (const auto& [category, total] : categories)
    std::printf("  %-26s %6zu bytes\n", category.c_str(), total);
}

// The menu, a line chosen, the compose screen, the job, the Esc menu and its pages, the save.
bool SendingRun(const Sandbox& sandbox, const Options& options, const std::vector<TypingStep>& steps) {
  TestHost host;
  PrepareCaller(host, sandbox, SenderLine);
  WireRecorder wire(host, options.charset);
  Script script{host, wire, {}, 0};
  script.phase("menu screen");
  script.phase("compose screen", std::to_string(ReaderLine) + "\r");
  script.phase("subject entered", "Bench subject\r");
  const uint32_t typingAt = script.at;
  script.phase(TypingPhase);
  for (size_t index = 0; index < steps.size(); ++index) {
    host.addRemoteBytes(AnsiBbsKeyBytes(steps[index].key), typingAt + uint32_t(index) * StepMilliseconds);
  }
  script.at = typingAt + uint32_t(steps.size()) * StepMilliseconds;
  script.phase("Esc menu", "\x1b");
  script.phase("information page", "I");
  script.phase("back to writing (info)", "\r");
  script.phase("Esc menu again", "\x1b");
  script.phase("help page", "H");
  script.phase("back to writing (help)", "\r");
  script.phase("Esc menu once more", "\x1b");
  script.phase("save and wipe", "S");
  char program[] = "veldrin";
  char* arguments[] = {program, nullptr};
  TestHost::Outcome outcome = host.run([&] { VeldrinEntry(1, arguments); });

  ReportTypingJob(wire, steps, typingAt, options);
  std::printf("Sending: screens\n");
  PrintPhases(wire, script.phases, options);
  bool shows = wire.terminalShowsModel(host.screen());
  std::printf("  whole run %zu bytes; %s; the terminal %s the model\n", wire.totalBytes(),
              outcome == TestHost::Outcome::Returned ? "returned" : "DID NOT RETURN",
              shows ? "shows" : "DOES NOT SHOW");
  return outcome == TestHost::Outcome::Returned && shows;
}

// The caller on the target line runs /L: the announcement and the reading screen.
bool ReadingRun(const Sandbox& sandbox, const Options& options) {
  TestHost host;
  PrepareCaller(host, sandbox, ReaderLine);
  WireRecorder wire(host, options.charset);
  Script script{host, wire, {}, 0};
  script.phase("announcement");
  script.phase("reading screen", "\r");
  script.phase("three rows down", "\x1b[B\x1b[B\x1b[B");
  script.phase("end of reading", "\x1b");
  char program[] = "veldrin";
  char show[] = "/L";
  char* arguments[] = {program, show, nullptr};
  TestHost::Outcome outcome = host.run([&] { VeldrinEntry(2, arguments); });
  std::printf("Reading: screens\n");
  PrintPhases(wire, script.phases, options);
  bool shows = wire.terminalShowsModel(host.screen());
  std::printf("  whole run %zu bytes; %s; the terminal %s the model\n", wire.totalBytes(),
              outcome == TestHost::Outcome::Returned ? "returned" : "DID NOT RETURN",
              shows ? "shows" : "DOES NOT SHOW");
  return outcome == TestHost::Outcome::Returned && shows;
}

Options ParseOptions(int count, char** arguments) {
  Options options;
  for (int index = 1; index + 1 < count; index += 2) {
    std::string name = arguments[index];
    std::string value = arguments[index + 1];
    if (name == "--job") options.job = value;
    if (name == "--charset")
      options.charset = value == "utf8" ? TerminalCharset::Utf8 : TerminalCharset::Cp437;
    if (name == "--steps") options.stepsFile = value;
    if (name == "--show") options.showStep = std::atoi(value.c_str());
    if (name == "--show-phase") options.showPhase = value;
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
  std::printf("Caller: %s terminal, 80 x 25, remote login on the demo BBS\n",
              options.charset == TerminalCharset::Utf8 ? "UTF-8" : "CP437");
  Sandbox sandbox;
  bool sent = SendingRun(sandbox, options, steps);
  bool read = ReadingRun(sandbox, options);
  return sent && read ? 0 : 1;
}
