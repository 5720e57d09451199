// SPDX-License-Identifier: MIT
#include "editor/window_memory.hpp"

#include <cstdlib>
#include <utility>

namespace {

std::function<bool(size_t)>& FailurePredicate() {
  static std::function<bool(size_t)> predicate;
  return predicate;
}

bool MustFail(size_t bytes) {
  const auto& predicate = FailurePredicate();
  return predicate && predicate(bytes);
}

// A request for no bytes still yields a block of its own, on every C library alike.
size_t AtLeastOne(size_t bytes) { return bytes == 0 ? 1 : bytes; }

}  // namespace

void* WindowAllocate(size_t bytes) {
  if (MustFail(bytes)) return nullptr;
  return std::malloc(AtLeastOne(bytes));
}

void* WindowReallocate(void* block, size_t bytes) {
  if (MustFail(bytes)) return nullptr;
  return std::realloc(block, AtLeastOne(bytes));
}

void WindowRelease(void* block) { std::free(block); }

void SetWindowAllocationFailure(std::function<bool(size_t bytes)> shouldFail) {
  FailurePredicate() = std::move(shouldFail);
}
