#pragma once
#include "screen/screen.h"

#include <cstddef>

// The bytes of a BMP file for a palette image (8 bits with its colour table)
// or a 32-bit image (24 bits), apart from writing them anywhere. The image
// must be a valid palette or 32-bit image.

// The size of the file for the pixels.
size_t BmpFileSize(const PixelView& pixels);
// Rows straight from the image's memory into `out`: BmpFileSize bytes, all zero.
// tests/bmp/encode_plain.h holds the plain per-pixel encoder it must match.
void EncodeBmpInto(const PixelView& pixels, char* out);
