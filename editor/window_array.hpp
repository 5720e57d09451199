// SPDX-License-Identifier: MIT
// An array a window owns, allocated and grown through the one place windows allocate through,
// so that a test can make any allocation fail: a failed allocation leaves no array, a failed
// growth leaves the array as it was, and either says so instead of ending anything.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "editor/window_memory.hpp"

template <class Element>
class WindowArray {
  static_assert(std::is_trivially_copyable_v<Element>, "grown by moving its bytes");

 public:
  WindowArray() = default;
  ~WindowArray() { release(); }
  WindowArray(const WindowArray&) = delete;
  WindowArray& operator=(const WindowArray&) = delete;
  WindowArray(WindowArray&& other) noexcept
      : elements(std::exchange(other.elements, nullptr)), count(std::exchange(other.count, 0)) {}
  WindowArray& operator=(WindowArray&& other) noexcept {
    if (this != &other) {
      release();
      elements = std::exchange(other.elements, nullptr);
      count = std::exchange(other.count, 0);
    }
    return *this;
  }

  // A new array of `newCount` elements in place of the old one; false, and no array, when the
  // allocation fails. The elements are not set.
  bool allocate(size_t newCount) {
    release();
    elements = WindowAllocateArray<Element>(newCount);
    if (elements == nullptr) return false;
    count = newCount;
    return true;
  }
  // The array grown (or shrunk) to `newCount` elements, the first ones kept; false, with the
  // array as it was, when the allocation fails.
  bool resize(size_t newCount) {
    Element* grown = WindowReallocateArray(elements, newCount);
    if (grown == nullptr) return false;
    elements = grown;
    count = newCount;
    return true;
  }
  void release() {
    WindowRelease(elements);
    elements = nullptr;
    count = 0;
  }

  bool exists() const { return elements != nullptr; }
  size_t size() const { return count; }
  Element* data() { return elements; }
  const Element* data() const { return elements; }
  Element& operator[](size_t index) { return elements[index]; }
  const Element& operator[](size_t index) const { return elements[index]; }

 private:
  Element* elements = nullptr;
  size_t count = 0;
};
