// The reference BMP encoder of the tests and benchmarks: the bytes that
// EncodeBmpInto must give, by the plain per-pixel rule (ReadPixel per pixel).
#pragma once

#include "screen/screen.h"

#include <string>

// The whole file for a valid palette image (8 bits with its colour table) or
// 32-bit image (24 bits). Throws std::bad_alloc when memory runs out.
std::string EncodeBmpPlain(ImageHandle image);
