// SPDX-License-Identifier: MIT
// The fixed typing job of the wire-bytes benchmark: steps of [category, key] read from its
// JSON file, and each key as a SyncTERM-class terminal sends it.
#pragma once

#include <string>
#include <vector>

struct TypingStep {
  std::string category;  // "type", "move", "bs", "homeend"
  std::string key;       // one character, or up down left right home end bs
};

// The steps of the job file; empty if it cannot be read.
std::vector<TypingStep> ReadTypingJob(const std::string& path);

// The bytes of a key in the ANSI-BBS dialect.
std::string AnsiBbsKeyBytes(const std::string& key);
