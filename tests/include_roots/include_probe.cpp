// SPDX-License-Identifier: MIT
// One include, built with the include roots of the library that CMake names.
#include PROBED_HEADER
