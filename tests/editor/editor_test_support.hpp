// SPDX-License-Identifier: MIT
// Small helpers shared by the editor tests: a failing allocator, row dumps, measures printed.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "editor/edit_window.hpp"
#include "editor/window_memory.hpp"

// Makes window allocations fail while it lives, as the predicate decides.
class AllocationFailure {
 public:
  explicit AllocationFailure(std::function<bool(size_t bytes)> shouldFail) {
    SetWindowAllocationFailure(std::move(shouldFail));
  }
  ~AllocationFailure() { SetWindowAllocationFailure(nullptr); }
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

// The row images of a window after renderRows, each exactly as stored.
std::vector<std::string> RowImages(const EditWindow& window);
// The row index entries 0 .. lastRow + 2.
std::vector<uint32_t> RowStarts(const EditWindow& window);

// Offsets, rows and columns as their numbers in a failed expectation.
template <class Unit>
void PrintTo(TextUnit<Unit> measure, std::ostream* out) {
  *out << measure.value();
}
