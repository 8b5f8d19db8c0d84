// Pixel writing and reading, clearing, transparency and colour lookup; the
// rectangle copies are in copy.cpp.
#include "screen/testing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace screen {
namespace {

// Whole pixel coordinate from a floating one, halves to even; false when it
// cannot name a pixel of any image.
bool PixelCoordinate(double v, int64_t& out) {
    // NaN and infinities fail here, and the 4e9 bound keeps the cast below well inside int64_t, so
    // every value that passes converts without overflow.
    if (!std::isfinite(v) || std::fabs(v) > 4e9) return false;
    // Whole numbers, which is what the program passes, need no rounding.
    const auto whole = static_cast<int64_t>(v);
    // The cast truncates toward zero, so 2.7 becomes 2, which differs from v and goes to rounding,
    // while -3.0 casts back to -3.0 and is kept as it is.
    out = static_cast<double>(whole) == v ? whole : RoundHalfEven(v);
    return true;
}

// The body of WritePixel, for SetPixel to take in without a call.
[[gnu::always_inline]] inline void WritePixelHere(Image& image, int64_t x, int64_t y, uint32_t colour) {
    // Points off the image, negative ones included, are dropped without an error.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    // Row-major index: x 3, y 2 on a 10-wide image gives 23; both are already inside the image, so
    // the product stays below width times height.
    const size_t at = static_cast<size_t>(y * image.width + x);
    PixelsChanged(image);
    if (image.kind == ImageKind::Argb32) {
        // The stored value is what ApplyPixelRule makes of the old pixel and the new colour, not
        // necessarily colour itself.
        image.argb[at] = ApplyPixelRule(image.argb[at], colour);
    } else if (image.kind == ImageKind::Palette) {
        // Palette images keep only the low byte, so colour 257 writes index 1.
        image.indices[at] = static_cast<uint8_t>(colour & 255);
    }
}
}  // namespace

void WritePixel(Image& image, int64_t x, int64_t y, uint32_t colour) { WritePixelHere(image, x, y, colour); }

}  // namespace screen

using screen::Image;
using screen::ImageKind;

void SetPixel(double x, double y, uint32_t colour, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    if (image->kind == ImageKind::Text) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return;
    }
    // A coordinate that cannot name a pixel is ignored silently, like one off the image.
    int64_t px, py;
    if (screen::PixelCoordinate(x, px) && screen::PixelCoordinate(y, py))
        screen::WritePixelHere(*image, px, py, colour);
}

int64_t ReadPixel(double x, double y, SrcLoc loc) {
    // Reads from the source image, while SetPixel and ClearImage work on the destination.
    const Image* image = screen::RequireImage(screen::SourceHandle(), loc);
    if (image == nullptr) return 0;
    if (image->kind == ImageKind::Text) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return 0;
    }
    int64_t px, py;
    // -1 marks a point outside the image; no pixel reads as -1, because ARGB values widen as
    // unsigned and indices stay in 0 to 255.
    if (!screen::PixelCoordinate(x, px) || !screen::PixelCoordinate(y, py) || px < 0 || py < 0 ||
        px >= image->width || py >= image->height)
        return -1;
    const size_t at = static_cast<size_t>(py * image->width + px);
    // Opaque white 0xFFFFFFFF comes back as 4294967295, not as a negative number.
    return image->kind == ImageKind::Argb32 ? int64_t{image->argb[at]} : int64_t{image->indices[at]};
}

void ClearImage(uint32_t colour, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    screen::PixelsChanged(*image);
    switch (image->kind) {
    case ImageKind::Argb32: std::fill(image->argb.begin(), image->argb.end(), colour); break;
    case ImageKind::Palette:
        std::fill(image->indices.begin(), image->indices.end(), static_cast<uint8_t>(colour & 255));
        break;
    case ImageKind::Text: std::fill(image->indices.begin(), image->indices.end(), screen::BlankCell); break;
    }
    // The text cursor goes home to row 1, column 1, counted from one.
    image->cursorRow = 1;
    image->cursorCol = 1;
    image->cursorHeld = false;
    screen::MaybeAutoRefresh();
}

void SetTransparentColor(uint32_t colour, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    // Palette images take an index, so colours above 255 are refused here instead of being masked
    // as WritePixel does.
    if (image->kind == ImageKind::Text || (image->kind == ImageKind::Palette && colour > 255)) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return;
    }
    screen::PixelsChanged(*image);
    if (image->kind == ImageKind::Palette) {
        // For palette images only the index is recorded; no pixel changes.
        image->transparentIndex = static_cast<int32_t>(colour);
        return;
    }
    const uint32_t rgb = colour & 0x00FFFFFFu;
    for (uint32_t& pixel : image->argb)
        if ((pixel & 0x00FFFFFFu) == rgb) pixel = rgb;
    screen::MaybeAutoRefresh();
}

namespace {

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Sum of absolute channel differences over all 256 entries; the strict comparison keeps the lowest
// index on a tie, and an exact match ends the search.
uint32_t NearestIndex(const Image& image, int32_t red, int32_t green, int32_t blue) {
    int32_t best = 0;
    // Far above the largest possible distance, 765, so entry 0 always becomes the first best.
    int32_t bestDistance = 1 << 30;
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t entry = image.palette[static_cast<size_t>(i)];
        const int32_t distance = std::abs(static_cast<int32_t>((entry >> 16) & 255) - red) +
                                 std::abs(static_cast<int32_t>((entry >> 8) & 255) - green) +
                                 std::abs(static_cast<int32_t>(entry & 255) - blue);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return static_cast<uint32_t>(best);
}

}  // namespace

uint32_t Rgb(int32_t red, int32_t green, int32_t blue, SrcLoc loc) {
    const Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return 0;
    red = Clamp255(red);
    green = Clamp255(green);
    blue = Clamp255(blue);
    // Rgb(300, -5, 128) clamps to 255, 0, 128 and gives 0xFFFF0080.
    if (image->kind == ImageKind::Argb32)
        return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
               static_cast<uint32_t>(blue);
    return NearestIndex(*image, red, green, blue);
}

uint32_t Rgba(int32_t red, int32_t green, int32_t blue, int32_t alpha, SrcLoc loc) {
    const Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return 0;
    red = Clamp255(red);
    green = Clamp255(green);
    blue = Clamp255(blue);
    alpha = Clamp255(alpha);
    if (image->kind == ImageKind::Argb32)
        return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
               static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
    // Fully transparent on a palette image gives the transparent index when one is set; otherwise
    // alpha plays no part.
    if (alpha == 0 && image->transparentIndex >= 0) return static_cast<uint32_t>(image->transparentIndex);
    return NearestIndex(*image, red, green, blue);
}

void SetDacReadIndex(int32_t index) {
    Image* image = screen::FindImage(screen::DestinationHandle());
    if (image == nullptr) return;
    // Index 256 becomes 0 and -1 becomes 255; reading restarts at red.
    image->dacIndex = index & 255;
    image->dacComponent = 0;
}

int32_t ReadDacComponent() {
    Image* image = screen::FindImage(screen::DestinationHandle());
    if (image == nullptr || image->kind == ImageKind::Argb32) return 0;
    const uint32_t entry = image->palette[static_cast<size_t>(image->dacIndex & 255)];
    // Components come out red, green, blue in turn: shifts 16, 8, then 0.
    const int shift = 16 - 8 * image->dacComponent;
    // The 8-bit channel drops to 6 bits, so 255 reads as 63.
    const int32_t value = static_cast<int32_t>((entry >> shift) & 255) >> 2;
    if (++image->dacComponent == 3) {
        image->dacComponent = 0;
        // After blue the read moves to the next entry, wrapping from 255 to 0.
        image->dacIndex = (image->dacIndex + 1) & 255;
    }
    return value;
}
