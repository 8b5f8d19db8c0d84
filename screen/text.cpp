// Text in the built-in 8x16 font: printing at the text cursor and at pixel
// positions, the cursor and the colours.
#include "screen/internal.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen {
namespace {

constexpr int CellWidth = 8;
constexpr int CellHeight = 16;

// Row masks: for a glyph row with bits b, entry b holds all ones for each of
// its 8 pixels that is set (bit 7 leftmost), so a row is drawn as selects
// instead of a bit test per pixel.
struct alignas(16) RowMaskTable {
    alignas(16) uint32_t masks[256][CellWidth];
};

constexpr RowMaskTable MakeRowMasks() {
    RowMaskTable table{};
    for (int b = 0; b < 256; ++b)
        for (int c = 0; c < CellWidth; ++c) table.masks[b][c] = (b & (0x80 >> c)) ? 0xFFFFFFFFu : 0u;
    return table;
}

constexpr RowMaskTable RowMasks = MakeRowMasks();

// How a colour pair writes a 32-bit cell. With both alphas 0 or 255 a pixel is
// a select: the colour for its bit, or the target kept where that colour has
// alpha 0. Other alphas blend pixel by pixel.
struct CellColours {
    uint32_t fg, bg;
    bool select;      // both alphas 0 or 255
    bool nothing;     // both alphas 0: the cell leaves the image as it is
    uint32_t keepFg;  // all ones when set pixels leave the target as it is
    uint32_t keepBg;  // the same for the other pixels

    CellColours(uint32_t foreground, uint32_t background) : fg(foreground), bg(background) {
        const uint32_t fa = fg >> 24, ba = bg >> 24;
        select = (fa == 0 || fa == 255) && (ba == 0 || ba == 255);
        nothing = fa == 0 && ba == 0;
        keepFg = fa == 0 ? 0xFFFFFFFFu : 0u;
        keepBg = ba == 0 ? 0xFFFFFFFFu : 0u;
    }
};

// Pixels c1 to c2 - 1 of one glyph row.
inline void GlyphRowArgb(uint32_t* out, unsigned bits, int64_t c1, int64_t c2, const CellColours& k) {
    const uint32_t* m = RowMasks.masks[bits];
    if (!k.select) {
        for (int64_t c = c1; c < c2; ++c) out[c] = ApplyPixelRule(out[c], m[c] ? k.fg : k.bg);
        return;
    }
    const uint32_t flip = k.fg ^ k.bg;
    if ((k.keepFg | k.keepBg) == 0) {
        for (int64_t c = c1; c < c2; ++c) out[c] = k.bg ^ (flip & m[c]);
        return;
    }
    for (int64_t c = c1; c < c2; ++c) {
        const uint32_t keep = (k.keepFg & m[c]) | (k.keepBg & ~m[c]);
        out[c] = ((k.bg ^ (flip & m[c])) & ~keep) | (out[c] & keep);
    }
}

// A whole row of 8 pixels: the same, four pixels at a time where SSE2 is there.
inline void GlyphRowArgb8(uint32_t* out, unsigned bits, const CellColours& k) {
#if defined(__SSE2__)
    const __m128i* m = reinterpret_cast<const __m128i*>(RowMasks.masks[bits]);
    const __m128i m0 = _mm_load_si128(m), m1 = _mm_load_si128(m + 1);
    const __m128i bg = _mm_set1_epi32(static_cast<int>(k.bg)), flip = _mm_set1_epi32(static_cast<int>(k.fg ^ k.bg));
    const __m128i v0 = _mm_xor_si128(bg, _mm_and_si128(flip, m0)), v1 = _mm_xor_si128(bg, _mm_and_si128(flip, m1));
    __m128i* o = reinterpret_cast<__m128i*>(out);
    if ((k.keepFg | k.keepBg) == 0) {
        _mm_storeu_si128(o, v0);
        _mm_storeu_si128(o + 1, v1);
        return;
    }
    const __m128i keepFg = _mm_set1_epi32(static_cast<int>(k.keepFg)), keepBg = _mm_set1_epi32(static_cast<int>(k.keepBg));
    const __m128i keep0 = _mm_or_si128(_mm_and_si128(keepFg, m0), _mm_andnot_si128(m0, keepBg));
    const __m128i keep1 = _mm_or_si128(_mm_and_si128(keepFg, m1), _mm_andnot_si128(m1, keepBg));
    _mm_storeu_si128(o, _mm_or_si128(_mm_andnot_si128(keep0, v0), _mm_and_si128(_mm_loadu_si128(o), keep0)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_andnot_si128(keep1, v1), _mm_and_si128(_mm_loadu_si128(o + 1), keep1)));
#else
    GlyphRowArgb(out, bits, 0, CellWidth, k);
#endif
}

// Glyph cell, clipped to the image.
void DrawGlyphFast(Image& image, int64_t x, int64_t y, uint8_t code, uint32_t fg, uint32_t bg) {
    const int64_t c1 = std::max<int64_t>(0, -x), c2 = std::min<int64_t>(CellWidth, image.width - x);
    const int64_t r1 = std::max<int64_t>(0, -y), r2 = std::min<int64_t>(CellHeight, image.height - y);
    if (c1 >= c2 || r1 >= r2) return;
    const uint8_t* glyph = BuiltInFont().data() + code * CellHeight;
    if (image.kind == ImageKind::Palette) {
        const uint8_t f = static_cast<uint8_t>(fg & 255), b = static_cast<uint8_t>(bg & 255);
        for (int64_t r = r1; r < r2; ++r) {
            uint8_t* out = image.indices.data() + (y + r) * image.width + x;
            const unsigned bits = glyph[r];
            for (int64_t c = c1; c < c2; ++c) out[c] = (bits & (0x80u >> c)) ? f : b;
        }
        return;
    }
    const CellColours colours(fg, bg);
    if (colours.nothing) return;
    for (int64_t r = r1; r < r2; ++r)
        GlyphRowArgb(image.argb.data() + (y + r) * image.width + x, glyph[r], c1, c2, colours);
}

// Cells of `codes` side by side from (x, y). The cells wholly inside the image
// are drawn row by row across the whole run; the cut ones at either edge
// one by one.
void DrawGlyphRunFast(Image& image, int64_t x, int64_t y, const uint8_t* codes, int64_t n, uint32_t fg,
                      uint32_t bg) {
    const int64_t r1 = std::max<int64_t>(0, -y), r2 = std::min<int64_t>(CellHeight, image.height - y);
    if (r1 >= r2 || n <= 0 || x >= image.width) return;
    // Cells first to last - 1 lie wholly inside; the range is empty when none does.
    const int64_t first = x >= 0 ? 0 : (-x + CellWidth - 1) / CellWidth;
    const int64_t last = std::min(n, (image.width - x) / CellWidth);
    const CellColours colours(fg, bg);
    if (image.kind != ImageKind::Argb32 || !colours.select || first >= last) {
        for (int64_t i = 0; i < n; ++i) {
            const int64_t left = x + CellWidth * i;
            if (left >= image.width) break;
            if (left + CellWidth > 0) DrawGlyphFast(image, left, y, codes[i], fg, bg);
        }
        return;
    }
    if (first > 0) DrawGlyphFast(image, x + CellWidth * (first - 1), y, codes[first - 1], fg, bg);
    if (!colours.nothing) {
        const uint8_t* font = BuiltInFont().data();
        for (int64_t r = r1; r < r2; ++r) {
            uint32_t* out = image.argb.data() + (y + r) * image.width + x;
            for (int64_t i = first; i < last; ++i)
                GlyphRowArgb8(out + CellWidth * i, font[codes[i] * CellHeight + r], colours);
        }
    }
    if (last < n) DrawGlyphFast(image, x + CellWidth * last, y, codes[last], fg, bg);
}

void DrawGlyphPlain(Image& image, int64_t x, int64_t y, uint8_t code, uint32_t fg, uint32_t bg) {
    const uint8_t* glyph = BuiltInFont().data() + code * CellHeight;
    for (int r = 0; r < CellHeight; ++r)
        for (int c = 0; c < CellWidth; ++c)
            WritePixel(image, x + c, y + r, (glyph[r] & (0x80u >> c)) ? fg : bg);
}

// Puts one character at a cursor cell.
void DrawAtCell(Image& image, int32_t row, int32_t col, uint8_t code) {
    if (image.kind == ImageKind::Text) {
        if (row >= 1 && row <= image.height && col >= 1 && col <= image.width)
            image.indices[static_cast<size_t>((row - 1) * image.width + (col - 1))] = code;
        return;
    }
    DrawGlyphCell(image, int64_t{col - 1} * CellWidth, int64_t{row - 1} * CellHeight, code, image.foreground,
                  image.background);
}

int32_t PrintBottom(const Image& image) { return std::max(1, TextRows(image) - 1); }

// Scrolls the print area (rows 1 to PrintBottom) up one text row and fills
// its new bottom row with the BackgroundColor.
void ScrollPrintArea(Image& image) {
    const int32_t bottom = PrintBottom(image);
    if (image.kind == ImageKind::Text) {
        const size_t w = static_cast<size_t>(image.width);
        const size_t rows = static_cast<size_t>(std::min(bottom, image.height));
        uint8_t* cells = image.indices.data();
        std::memmove(cells, cells + w, (rows - 1) * w);
        std::fill(cells + (rows - 1) * w, cells + rows * w, BlankCell);
        return;
    }
    const int64_t areaEnd = std::min<int64_t>(int64_t{bottom} * CellHeight, image.height);
    const int64_t lastTop = std::min<int64_t>(int64_t{bottom - 1} * CellHeight, areaEnd);
    const size_t w = static_cast<size_t>(image.width);
    const size_t moved = static_cast<size_t>(std::max<int64_t>(0, lastTop)) * w;
    const size_t firstFilled = moved, endFilled = static_cast<size_t>(areaEnd) * w;
    if (image.kind == ImageKind::Argb32) {
        uint32_t* p = image.argb.data();
        std::memmove(p, p + CellHeight * w, moved * sizeof(uint32_t));
        std::fill(p + firstFilled, p + endFilled, image.background);
    } else {
        uint8_t* p = image.indices.data();
        std::memmove(p, p + CellHeight * w, moved);
        std::fill(p + firstFilled, p + endFilled, static_cast<uint8_t>(image.background & 255));
    }
}

void NewRow(Image& image) {
    image.cursorHeld = false;
    image.cursorCol = 1;
    if (++image.cursorRow > PrintBottom(image)) {
        ScrollPrintArea(image);
        image.cursorRow = PrintBottom(image);
    }
}

void ClearForText(Image& image) {
    if (image.kind == ImageKind::Argb32) {
        std::fill(image.argb.begin(), image.argb.end(), image.background);
    } else {
        const uint8_t fill =
            image.kind == ImageKind::Text ? BlankCell : static_cast<uint8_t>(image.background & 255);
        std::fill(image.indices.begin(), image.indices.end(), fill);
    }
}

// Bytes that act instead of being drawn.
bool IsControl(uint8_t code) {
    return code == 7 || code == 9 || code == 10 || code == 11 || code == 12 || code == 13 ||
           (code >= 28 && code <= 31);
}

void DrawGlyphRun(Image& image, int64_t x, int64_t y, const uint8_t* codes, int64_t n, uint32_t fg, uint32_t bg) {
    if (FastPaths()) {
        DrawGlyphRunFast(image, x, y, codes, n, fg, bg);
        return;
    }
    for (int64_t i = 0; i < n; ++i) {
        const int64_t left = x + CellWidth * i;
        if (left >= image.width) break;
        DrawGlyphPlain(image, left, y, codes[i], fg, bg);
    }
}

void PrintByte(Image& image, uint8_t code) {
    const int32_t cols = TextColumns(image);
    switch (code) {
    case 7:
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return;
    case 9: {
        if (image.cursorHeld) NewRow(image);
        const int32_t next = ((image.cursorCol - 1) / 8 + 1) * 8 + 1;
        if (next > cols) {
            NewRow(image);
        } else {
            image.cursorCol = next;
        }
        return;
    }
    case 10:
    case 13: NewRow(image); return;
    case 11:
        image.cursorRow = image.cursorCol = 1;
        image.cursorHeld = false;
        return;
    case 12:
        ClearForText(image);
        image.cursorRow = image.cursorCol = 1;
        image.cursorHeld = false;
        return;
    case 28:
        if (!image.cursorHeld && image.cursorCol < cols) ++image.cursorCol;
        return;
    case 29:
        if (image.cursorHeld) {
            image.cursorHeld = false;
        } else if (image.cursorCol > 1) {
            --image.cursorCol;
        }
        return;
    case 30:
        image.cursorHeld = false;
        if (image.cursorRow > 1) --image.cursorRow;
        return;
    case 31:
        image.cursorHeld = false;
        if (image.cursorRow < PrintBottom(image)) ++image.cursorRow;
        return;
    default: break;
    }
    if (image.cursorHeld) NewRow(image);
    DrawAtCell(image, image.cursorRow, image.cursorCol, code);
    if (image.cursorCol >= cols) {
        image.cursorHeld = true;  // wait at the right edge for what comes next
    } else {
        ++image.cursorCol;
    }
}

}  // namespace

void DrawGlyphCell(Image& image, int64_t x, int64_t y, uint8_t code, uint32_t foreground, uint32_t background) {
    if (FastPaths()) {
        DrawGlyphFast(image, x, y, code, foreground, background);
    } else {
        DrawGlyphPlain(image, x, y, code, foreground, background);
    }
}

}  // namespace screen

using screen::Image;
using screen::ImageKind;

void PrintText(const std::string& text, bool newline, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    if (!text.empty()) {
        const int64_t cols = screen::TextColumns(*image);
        if (image->cursorHeld) {
            screen::NewRow(*image);
        } else if (image->cursorCol != 1 && image->cursorCol - 1 + static_cast<int64_t>(text.size()) > cols) {
            screen::NewRow(*image);
        }
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        const size_t n = text.size();
        for (size_t i = 0; i < n;) {
            // With fast paths, the bytes that land side by side in the cursor's
            // row are drawn as one run; they move the cursor as one by one would.
            const int64_t room = cols - image->cursorCol + 1;
            if (!screen::FastPaths() || image->kind == ImageKind::Text || image->cursorHeld || room < 1 ||
                image->cursorCol < 1 || screen::IsControl(bytes[i])) {
                screen::PrintByte(*image, bytes[i++]);
                continue;
            }
            int64_t k = 1;
            while (i + static_cast<size_t>(k) < n && k < room && !screen::IsControl(bytes[i + static_cast<size_t>(k)])) ++k;
            screen::DrawGlyphRun(*image, int64_t{image->cursorCol - 1} * 8, int64_t{image->cursorRow - 1} * 16,
                                 bytes + i, k, image->foreground, image->background);
            if (k == room) {
                image->cursorCol = static_cast<int32_t>(cols);
                image->cursorHeld = true;  // wait at the right edge for what comes next
            } else {
                image->cursorCol += static_cast<int32_t>(k);
            }
            i += static_cast<size_t>(k);
        }
    }
    if (newline) screen::NewRow(*image);
    screen::MaybeAutoRefresh();
}

void PrintTextAt(int32_t x, int32_t y, const std::string& text, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    if (image->kind == ImageKind::Text) {
        // On a text screen the position is a cell: column x, row y, from 1.
        for (size_t i = 0; i < text.size(); ++i) {
            const int64_t col = int64_t{x} + static_cast<int64_t>(i);
            if (col >= 1 && col <= image->width && y >= 1 && y <= image->height)
                image->indices[static_cast<size_t>((y - 1) * int64_t{image->width} + col - 1)] =
                    static_cast<uint8_t>(text[i]);
        }
    } else {
        screen::DrawGlyphRun(*image, x, y, reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<int64_t>(text.size()), image->foreground, image->background);
    }
    screen::MaybeAutoRefresh();
}

void SetTextCursor(int32_t row, int32_t column, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    const int32_t rows = image->kind == ImageKind::Text ? image->height : image->height / 16;
    const int32_t cols = image->kind == ImageKind::Text ? image->width : image->width / 8;
    if (row < 1 || row > rows || column < 1 || column > cols) {
        screen::RaiseError(5, loc);
        return;
    }
    image->cursorRow = row;
    image->cursorCol = column;
    image->cursorHeld = false;
}

void SetColors(uint32_t foreground, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    SetColors(foreground, image->background, loc);
}

void SetColors(uint32_t foreground, uint32_t background, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    if (image->kind != ImageKind::Argb32 && (foreground > 255 || background > 255)) {
        screen::RaiseError(5, loc);
        return;
    }
    image->foreground = foreground;
    image->background = background;
}
