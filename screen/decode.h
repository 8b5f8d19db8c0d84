// The picture decoders behind LoadImage. Each one writes straight into the
// pixels of a new 32-bit image.
#pragma once

#include "screen/internal.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace screen {

enum class DecodeStatus { Decoded, TooLarge, Failed };

struct Decoded {
    DecodeStatus status = DecodeStatus::Failed;
    std::unique_ptr<Image> image;  // when Decoded
    int64_t width = 0;             // the declared size, when TooLarge
    int64_t height = 0;
};

// Whether a picture of this size fits the pixel cap (MaxImagePixels).
bool FitsPixelCap(int64_t width, int64_t height);
// A new 32-bit image of a size that fits the cap; every pixel 0.
std::unique_ptr<Image> NewArgbImage(int32_t width, int32_t height);
Decoded TooLargePicture(int64_t width, int64_t height);

// libpng, the only reader of PNG.
Decoded DecodePng(const unsigned char* data, size_t size);
// libjpeg-turbo; Failed for colour spaces it cannot give as RGB (CMYK) and broken files.
Decoded DecodeJpeg(const unsigned char* data, size_t size);
// stb_image for everything else (GIF, BMP, TGA, PSD, 8-bit PNM) and the JPEGs that failed above.
Decoded DecodeGeneral(const unsigned char* data, size_t size);

bool IsPng(const unsigned char* data, size_t size);
// False for a header that the general decoder cannot read safely: PGM/PPM with
// 16-bit samples or numbers of more than nine digits, PSD with an alpha
// channel; true for every other file.
bool HeaderIsSafe(const unsigned char* data, size_t size);
bool IsJpeg(const unsigned char* data, size_t size);

}  // namespace screen
