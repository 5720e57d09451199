// The yardstick of a full screen: the bytes of the screen written once, in reading order,
// onto a cleared terminal, with one cursor move per row and a colour change only where the
// attribute changes.
#pragma once

#include <cstddef>

#include "host/screen_model.hpp"

size_t InOrderScreenBytes(const ScreenModel& screen);
