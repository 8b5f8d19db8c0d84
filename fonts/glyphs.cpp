// Glyph drawing by pixels: one SetPixel per set bit, 0 bits leave the image as it is.
#include "fonts/fonts.h"

// A code outside 0..255 has no glyph and draws nothing.

namespace {
// Bit 7 is the leftmost pixel.
void DrawRowMsb(int32_t x0, int32_t y, uint8_t bits, uint32_t color) {
    for (int32_t k = 7; k >= 0; --k) {
        if ((bits >> k) & 1) SetPixel(x0 + 7 - k, y, color);
    }
}

// The glyph cell at text cell (row, col) of a font `height` rows tall, row r
// drawn from bitsOf(r).
template <typename RowBits>
void DrawCellMsb(int32_t row, int32_t col, int32_t height, uint32_t color, RowBits bitsOf) {
    const int32_t x0 = (col - 1) * 8;
    const int32_t y0 = (row - 1) * height;
    for (int32_t r = 0; r < height; ++r) DrawRowMsb(x0, y0 + r, bitsOf(r), color);
}
}  // namespace

void DrawGlyph16(int32_t row, int32_t col, uint32_t color, int32_t ch, int32_t font) {
    const bool known = font >= FirstFont16 && font <= LastFont16 && ch >= 0 && ch <= 255;
    DrawCellMsb(row, col, 16, color,
                [&](int32_t r) { return known ? Fonts8x16[font - FirstFont16][r][ch] : uint8_t{0}; });
}

void DrawGlyph32(int32_t row, int32_t col, uint32_t color, int32_t ch, int32_t font, int32_t makeBlackTransparent) {
    if (makeBlackTransparent != 0) SetTransparentColor(Rgb(0, 0, 0));
    const bool known = font >= FirstFont32 && font <= LastFont32 && ch >= 0 && ch <= 255;
    DrawCellMsb(row, col, 32, color,
                [&](int32_t r) { return known ? Fonts8x32[font - FirstFont32][r][ch] : uint8_t{0}; });
}

void DrawGlyphLsb16(int32_t row, int32_t col, uint32_t color, int32_t ch) {
    const int32_t x0 = (col - 1) * 8;
    const int32_t y0 = (row - 1) * 16;
    if (ch < 0 || ch > 255) return;
    for (int32_t r = 0; r <= 15; ++r) {
        const uint8_t bits = CapturedFont[r][ch];
        for (int32_t k = 0; k <= 7; ++k) {
            if ((bits >> k) & 1) SetPixel(x0 + k, y0 + r, color);
        }
    }
}

void CaptureFont() {
    for (int32_t code = 0; code <= 255; ++code) {
        PrintTextAt(0, 0, Chr(code));
        for (int32_t r = 0; r <= 15; ++r) {
            uint8_t bits = 0;
            for (int32_t x = 0; x <= 7; ++x) {
                if (ReadPixel(x, r) > 0) bits |= static_cast<uint8_t>(1u << x);
            }
            CapturedFont[r][code] = bits;
        }
    }
}
