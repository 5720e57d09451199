// SPDX-License-Identifier: MIT
#include "app/settings.hpp"

#include <strings.h>

#include <array>
#include <cctype>

#include "app/file_paths.hpp"
#include "term/host.hpp"

namespace {

// One key of the file: the longest value the reader is asked for, and the default.
struct SettingKey {
  const char* key;
  int16_t Settings::*setting;
  int16_t maximumLength;
  int16_t defaultValue;
};

constexpr std::array<SettingKey, 3> SettingKeys = {{
    {"Language", &Settings::language, 2, 1},
    {"ScrollMode", &Settings::scrollMode, 2, 1},
    {"UserLevel", &Settings::userLevel, 4, 0},
}};

// Room for the longest value and its terminator, reused for every key.
constexpr size_t ValueBufferSize = 5;
// Room for "Name" and one more character, so that a longer word is no match.
constexpr size_t DeliveryBufferSize = 6;

}  // namespace

int16_t DecimalValue(const char* text) {
  const unsigned char* position = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*position)) ++position;
  const bool negative = *position == '-';
  if (*position == '-' || *position == '+') ++position;
  int32_t value = 0;
  for (; std::isdigit(*position); ++position) {
    if (value < 1000000) value = value * 10 + (*position - '0');
  }
  return static_cast<int16_t>(negative ? -value : value);
}

Settings ReadSettings() {
  Settings settings;
  const std::optional<std::string> path = SettingsFilePath(HostData());
  std::array<char, ValueBufferSize> value{};
  for (const SettingKey& key : SettingKeys) {
    value.fill('\0');
    if (path) HostReadIniValue(path->c_str(), key.key, value.data(), key.maximumLength);
    value.back() = '\0';
    settings.*key.setting = value[0] == '\0' ? key.defaultValue : DecimalValue(value.data());
  }
  if (settings.scrollMode != 1) settings.scrollMode = 0;
  value.fill('\0');
  if (path) HostReadIniValue(path->c_str(), "AllLinesLevel", value.data(), 4);
  value.back() = '\0';
  settings.allLinesLevel = value[0] == '\0' ? settings.userLevel : DecimalValue(value.data());
  std::array<char, DeliveryBufferSize> delivery{};
  if (path) HostReadIniValue(path->c_str(), "Delivery", delivery.data(), DeliveryBufferSize - 1);
  delivery.back() = '\0';
  settings.deliveryByName = strcasecmp(delivery.data(), "Name") == 0;
  return settings;
}
