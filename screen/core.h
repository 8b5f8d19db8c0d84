// What the image, pixel and text files of the screen layer share, and what the
// layer's tests look at. Everything here runs on the program's thread only.
#pragma once

#include "screen/internal.h"

#include <cstdint>

namespace screen {

// Larger images are refused (NewImage and LoadImage give -1): 128 Mi pixels,
// 512 MiB for a 32-bit image.
inline constexpr int64_t MaxImagePixels = int64_t(1) << 27;

// Text screens hold one character code per cell; this is a blank cell.
inline constexpr uint8_t BlankCell = 32;

// The PixelWriteRule for one pixel of a 32-bit image: colour c written onto d.
// Exact integer arithmetic; the blends divide by 255, which is odd, so a
// result is never exactly half way and rounding to nearest is rounding half
// to even.
constexpr uint32_t BlendChannel(uint32_t d, uint32_t c, uint32_t a) {
    return (d * (255 - a) + c * a + 127) / 255;
}
constexpr uint32_t CombinedAlpha(uint32_t a, uint32_t da) {
    return (255 * 255 - (255 - a) * (255 - da) + 127) / 255;
}
constexpr uint32_t ApplyPixelRule(uint32_t d, uint32_t c) {
    const uint32_t a = c >> 24;
    if (a == 0) return d;
    if (a == 255) return c;
    const uint32_t alpha = CombinedAlpha(a, d >> 24) << 24;
    if (a == 127 || a == 128) return alpha | (((d & 0xFEFEFEu) + (c & 0xFEFEFEu)) >> 1);
    return alpha | BlendChannel((d >> 16) & 255, (c >> 16) & 255, a) << 16 |
           BlendChannel((d >> 8) & 255, (c >> 8) & 255, a) << 8 | BlendChannel(d & 255, c & 255, a);
}

// Writes one pixel by the PixelWriteRule, skipping pixels outside the image.
// The plain rule that every fast path must match.
void WritePixel(Image& image, int64_t x, int64_t y, uint32_t colour);

// Fast paths of PutImage and of glyph drawing are on by default; tests switch
// them off to compare against the plain per-pixel rule.
void SetFastPaths(bool on);
bool FastPaths();

// The image behind a handle, raising RuntimeError 258 (and giving nullptr)
// when there is none.
Image* RequireImage(ImageHandle handle, const SrcLoc& loc);
Image* RequireDestination(const SrcLoc& loc);

// Text-cell grid of an image: at least one row and column, so cursor logic
// never runs on an empty grid.
int32_t TextRows(const Image& image);
int32_t TextColumns(const Image& image);

// Draws glyph `code` of the BuiltInFont with its top-left pixel at (x, y),
// set pixels in `foreground`, the others in `background`, clipped.
void DrawGlyphCell(Image& image, int64_t x, int64_t y, uint8_t code, uint32_t foreground,
                   uint32_t background);

}  // namespace screen
