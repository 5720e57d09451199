// SPDX-License-Identifier: MIT
#include "bench/typing_job.hpp"

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

#include "term/host.hpp"
#include "term/key_sequences.hpp"

namespace {

// Reads the steps of a typing job out of its JSON text and turns a step's key into the bytes sent
// for it. There is no real JSON parser: ReadTypingJob finds the steps by searching for key names,
// then takes the quoted strings there in pairs, category first, through NextString.
struct NamedKey {
  std::string_view name;
  uint16_t key;
};

// Sent in the door's own forms, as a SyncTERM-class caller types them.
constexpr std::array<NamedKey, 7> NamedKeys = {{
    {"up", Key::Up},
    {"down", Key::Down},
    {"right", Key::Right},
    {"left", Key::Left},
    {"home", Key::Home},
    {"end", Key::End},
    {"bs", Key::Backspace},
}};

// The next JSON string at or after `position`, its escapes undone; position moves past it.
bool NextString(const std::string& text, size_t& position, std::string& value) {
  size_t start = text.find('"', position);
  if (start == std::string::npos) return false;
  value.clear();
  for (size_t index = start + 1; index < text.size(); ++index) {
    char character = text[index];
    if (character == '"') {
      position = index + 1;
      return true;
    }
    // The character after a backslash is taken as it stands, so an escaped quote joins the value
    // instead of ending it.
    if (character == '\\' && index + 1 < text.size()) character = text[++index];
    value += character;
  }
  return false;
}

}  // namespace

std::vector<TypingStep> ReadTypingJob(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  const std::string text = content.str();
  std::vector<TypingStep> steps;
  size_t position = text.find("\"steps\"");
  if (position == std::string::npos) return steps;
  position = text.find('[', position);
  size_t end = text.find("\"reference_bytes\"", position);  // the key after the steps
  if (end == std::string::npos) end = text.size();
  TypingStep step;
  // After the last step the next string found is the "reference_bytes" key itself; reading it
  // moves position past end, which stops the loop before a step is made of it.
  while (NextString(text, position, step.category) && position < end &&
         NextString(text, position, step.key)) {
    steps.push_back(step);
  }
  return steps;
}

std::string AnsiBbsKeyBytes(const std::string& key) {
  // A one-character key is its own byte; only longer names such as "up" go to the table, and an
  // unknown name gives no bytes.
  if (key.size() == 1) return key;
  for (const NamedKey& named : NamedKeys) {
    if (named.name == key) return std::string(DoorBytesFor(named.key));
  }
  return "";
}
