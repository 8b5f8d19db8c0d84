// The picture decoders behind LoadImage. Each one writes straight into the
// pixels of a new 32-bit image.
#pragma once

#include "screen/internal.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace screen {

// Failed: this decoder cannot read the file (a JPEG may then go on to the
// general decoder); Refused: the file is broken and no decoder may try it.
enum class DecodeStatus { Decoded, TooLarge, OverBudget, Failed, Refused };

struct Decoded {
    DecodeStatus status = DecodeStatus::Failed;
    std::unique_ptr<Image> image;  // when Decoded
    int64_t width = 0;             // the declared size, when TooLarge or OverBudget
    int64_t height = 0;
    const char* why = nullptr;  // when Failed or Refused, if the decoder knows: "its data ends early"
};

// Whether a new picture of this size may be made: within the pixel cap
// (MaxImagePixels) and within what is left of the memory budget of all live
// images together.
bool FitsPixelCap(int64_t width, int64_t height);
// The memory budget of all live images: the smaller of half the physical
// memory and ImageBudgetCeiling.
inline constexpr int64_t ImageBudgetCeiling = int64_t(4) << 30;
int64_t ImageMemoryBudget();
// The bytes of pixels of all live images.
int64_t LiveImageBytes();
// Whether `bytes` more of images fit in the budget beside the live ones.
bool FitsImageBudget(int64_t bytes);
// A new 32-bit image of a size that fits the cap; every pixel 0.
std::unique_ptr<Image> NewArgbImage(int32_t width, int32_t height);
// TooLarge when over the pixel cap, else OverBudget.
Decoded TooLargePicture(int64_t width, int64_t height);

// libpng, the only reader of PNG.
Decoded DecodePng(const unsigned char* data, size_t size);
// libjpeg-turbo; Failed for what it cannot give as RGB (CMYK), Refused for broken files.
Decoded DecodeJpeg(const unsigned char* data, size_t size);
// stb_image for everything else (GIF, BMP, TGA, PSD, 8-bit PNM) and the JPEGs that failed above.
Decoded DecodeGeneral(const unsigned char* data, size_t size);

bool IsPng(const unsigned char* data, size_t size);
// False for a header that the general decoder cannot read safely: PGM/PPM with
// 16-bit samples or numbers of more than nine digits, PSD with an alpha
// channel; true for every other file.
bool HeaderIsSafe(const unsigned char* data, size_t size);
// The most scans a JPEG may have, as libjpeg-turbo's own limit: each one is a
// pass over every block, so a small file of empty scans would keep a decoder
// busy for hours. Counted before decoding: the library's own count stops a
// picture of 2^27 pixels only after minutes.
inline constexpr int MaxJpegScans = 500;

// What a JPEG holds, counted over every marker outside the length of a
// segment, in scan data and junk too, as the decoders read them.
struct JpegMarkers {
    int64_t scans = 0;
    // Each Huffman table's counts fit its 256 entries (the general decoder
    // does not check, and writes past the table).
    bool huffmanTablesFit = true;
};
JpegMarkers WalkJpeg(const unsigned char* data, size_t size);
bool IsJpeg(const unsigned char* data, size_t size);

}  // namespace screen
