// SPDX-License-Identifier: MIT
// The one place through which windows allocate their buffers, so that a test can make
// allocations fail and watch the window's failed state.
#pragma once

#include <cstddef>
#include <functional>

void* WindowAllocate(size_t bytes);                 // nullptr on failure
void* WindowReallocate(void* block, size_t bytes);  // nullptr on failure, block kept
void WindowRelease(void* block);                    // accepts nullptr

// Test seam: while set, each allocation asks the predicate whether it must fail.
void SetWindowAllocationFailure(std::function<bool(size_t bytes)> shouldFail);

// Arrays of `count` elements, allocated and grown through the same place; nullptr on failure
// (a grown block is then kept as it was).
template <class Element>
Element* WindowAllocateArray(size_t count) {
  return static_cast<Element*>(WindowAllocate(count * sizeof(Element)));
}
template <class Element>
Element* WindowReallocateArray(Element* block, size_t count) {
  return static_cast<Element*>(WindowReallocate(block, count * sizeof(Element)));
}
