// SPDX-License-Identifier: MIT
// The long options of a command line, as veldrin and veldrin-online take them: "--name value"
// or "--name=value" for an option with a value, "--name" alone for one without. Each program
// keeps a table of its options; this reads one argument by that table.
#pragma once

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

template <typename Options>
struct OptionRule {
  const char* name;  // without the dashes
  bool takesValue;
  std::string (*set)(Options& options, const std::string& value);  // an error text, "" when taken
};

// An option without a value that turns a flag of the options on.
template <typename Options, bool Options::*Flag>
std::string SetFlag(Options& options, const std::string&) {
  options.*Flag = true;
  return "";
}

// The rule of the option `name` (without the dashes), or nullptr.
template <typename Rules>
auto FindOptionRule(const Rules& rules, std::string_view name) -> decltype(&*std::begin(rules)) {
  for (const auto& rule : rules) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

// Takes the option at arguments[index] (after one or two dashes) by `rules`, and index past a
// value that the next argument gives. Nothing when the rules have no option of that name;
// else what its setter says ("" when taken), or that the value is missing or not wanted.
template <typename Options, typename Rules>
std::optional<std::string> TakeLongOption(const Rules& rules, Options& options, int count,
                                          const char* const* arguments, int& index) {
  const std::string_view argument = arguments[index];
  const std::string_view body = argument.substr(argument.size() > 1 && argument[1] == '-' ? 2 : 1);
  const size_t equals = body.find('=');
  const std::string name(body.substr(0, equals));
  const OptionRule<Options>* rule = FindOptionRule(rules, name);
  if (rule == nullptr) return std::nullopt;
  if (!rule->takesValue) {
    return equals != std::string_view::npos ? "--" + name + " takes no value" : rule->set(options, "");
  }
  if (equals != std::string_view::npos) return rule->set(options, std::string(body.substr(equals + 1)));
  if (index + 1 >= count) return "--" + name + " needs a value";
  ++index;
  return rule->set(options, arguments[index]);
}
