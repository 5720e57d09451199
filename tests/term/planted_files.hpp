// SPDX-License-Identifier: MIT
// What another user may have put under a name a stream takes next, for the tests that check
// that such a thing is left exactly as it was: never emptied, never followed, never created.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/scratch_directory.hpp"

struct PlantedFile {
  const char* kind;
  const char* content;  // a plain file's bytes; nullptr for a symlink
  const char* target;   // a symlink's target; nullptr for a plain file
};

inline constexpr const char* PlantedSecret = "planted-secret.test";    // the BBS user's own file
inline constexpr const char* PlantedMissing = "planted-missing.test";  // a path nobody made

inline constexpr PlantedFile PlantedFiles[] = {
    {"a file of an earlier run", "from an earlier run", nullptr},
    {"a symlink to another file of the user", nullptr, PlantedSecret},
    {"a symlink to a missing path", nullptr, PlantedMissing},
};

// Plants one kind under `name` beside the user's secret file; removes all of it at the end.
class PlantedName {
 public:
  PlantedName(std::string plantedName, const PlantedFile& planted) : name(std::move(plantedName)) {
    std::ofstream(PlantedSecret, std::ios::binary) << "the BBS user's own";
    if (planted.content != nullptr) std::ofstream(name, std::ios::binary) << planted.content;
    if (planted.target != nullptr) {
      EXPECT_EQ(symlink(planted.target, name.c_str()), 0);
    }
    before = state();
  }
  ~PlantedName() {
    for (const std::string& path : {name, std::string(PlantedSecret), std::string(PlantedMissing)})
      std::remove(path.c_str());
  }
  PlantedName(const PlantedName&) = delete;
  PlantedName& operator=(const PlantedName&) = delete;

  // The name's link or bytes, the secret's bytes, and whether the missing path was made.
  std::string state() const {
    char target[64] = {};
    const ssize_t length = readlink(name.c_str(), target, sizeof target - 1);
    return (length > 0 ? "link " + std::string(target) : "file " + ReadBytes(name)) + " / secret " +
           ReadBytes(PlantedSecret) + " / missing " + (access(PlantedMissing, F_OK) == 0 ? "made" : "absent");
  }

  const std::string name;
  std::string before;
};
