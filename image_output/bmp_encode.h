#pragma once
#include "screen/screen.h"

#include <string>

// The bytes of a BMP file for a palette image (8 bits with its colour table)
// or a 32-bit image (24 bits), apart from writing them anywhere. The image
// must be a valid palette or 32-bit image. Both throw std::bad_alloc when
// memory runs out.

// Rows straight from the image's memory into one buffer of the file's size.
std::string EncodeBmp(ImageHandle image);
// The same bytes by the plain per-pixel rule (ReadPixel per pixel), kept as
// the reference the fast encoder must match.
std::string EncodeBmpPlain(ImageHandle image);
