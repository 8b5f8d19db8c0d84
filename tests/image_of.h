// The image a handle names, for tests that look at its pixels directly; a
// handle that names none fails the test instead of crashing it.
#pragma once

#include "screen/testing.h"

#include <stdexcept>
#include <string>

inline screen::Image& ImageOf(ImageHandle handle) {
    screen::Image* image = screen::FindImage(handle);
    if (image == nullptr) throw std::runtime_error("no image " + std::to_string(handle));
    return *image;
}
