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

// Row operations of DrawGlyphRun, each given the glyph row's bits: Full draws
// all 8 pixels of a cell from `out`, Part pixels c1 to c2 - 1 from `out`, which
// points at pixel c1.

// Palette images: the colours' indices.
struct PaletteRow {
    uint8_t fg, bg;
    void Part(uint8_t* out, unsigned bits, int64_t c1, int64_t c2) const {
        for (int64_t c = c1; c < c2; ++c) out[c - c1] = (bits & (0x80u >> c)) ? fg : bg;
    }
    void Full(uint8_t* out, unsigned bits) const { Part(out, bits, 0, CellWidth); }
};

// 32-bit images, both alphas 0 or 255: each pixel is a select, the colour for
// its bit or the target kept where that colour has alpha 0.
struct SelectRow {
    CellColours k;  // a copy: the pixels written cannot alias it
    void Part(uint32_t* out, unsigned bits, int64_t c1, int64_t c2) const {
        const uint32_t* m = RowMasks.masks[bits];
        const uint32_t flip = k.fg ^ k.bg;
        for (int64_t c = c1; c < c2; ++c) {
            const uint32_t keep = (k.keepFg & m[c]) | (k.keepBg & ~m[c]);
            out[c - c1] = ((k.bg ^ (flip & m[c])) & ~keep) | (out[c - c1] & keep);
        }
    }
    // Four pixels at a time where SSE2 is there.
    void Full(uint32_t* out, unsigned bits) const {
        // A row that keeps every pixel, as the empty rows of text over an
        // alpha-0 background do, need not be read.
        if ((bits == 0 && k.keepBg != 0) || (bits == 0xFF && k.keepFg != 0)) return;
#if defined(__SSE2__)
        const __m128i* m = reinterpret_cast<const __m128i*>(RowMasks.masks[bits]);
        const __m128i m0 = _mm_load_si128(m), m1 = _mm_load_si128(m + 1);
        const __m128i bg = _mm_set1_epi32(static_cast<int>(k.bg)),
                      flip = _mm_set1_epi32(static_cast<int>(k.fg ^ k.bg));
        const __m128i v0 = _mm_xor_si128(bg, _mm_and_si128(flip, m0)),
                      v1 = _mm_xor_si128(bg, _mm_and_si128(flip, m1));
        __m128i* o = reinterpret_cast<__m128i*>(out);
        if ((k.keepFg | k.keepBg) == 0) {
            _mm_storeu_si128(o, v0);
            _mm_storeu_si128(o + 1, v1);
            return;
        }
        const __m128i keepFg = _mm_set1_epi32(static_cast<int>(k.keepFg)),
                      keepBg = _mm_set1_epi32(static_cast<int>(k.keepBg));
        const __m128i keep0 = _mm_or_si128(_mm_and_si128(keepFg, m0), _mm_andnot_si128(m0, keepBg));
        const __m128i keep1 = _mm_or_si128(_mm_and_si128(keepFg, m1), _mm_andnot_si128(m1, keepBg));
        _mm_storeu_si128(o, _mm_or_si128(_mm_andnot_si128(keep0, v0), _mm_and_si128(_mm_loadu_si128(o), keep0)));
        _mm_storeu_si128(o + 1,
                         _mm_or_si128(_mm_andnot_si128(keep1, v1), _mm_and_si128(_mm_loadu_si128(o + 1), keep1)));
#else
        Part(out, bits, 0, CellWidth);
#endif
    }
};

// 32-bit images, other alphas: pixel by pixel through the PixelWriteRule.
struct BlendRow {
    CellColours k;
    void Part(uint32_t* out, unsigned bits, int64_t c1, int64_t c2) const {
        const uint32_t* m = RowMasks.masks[bits];
        for (int64_t c = c1; c < c2; ++c) out[c - c1] = ApplyPixelRule(out[c - c1], m[c] ? k.fg : k.bg);
    }
    void Full(uint32_t* out, unsigned bits) const { Part(out, bits, 0, CellWidth); }
};

// The cells of `codes` side by side from (x, y), clipped, row by row across
// the whole run: the cells cut at either edge pixel by pixel, the ones wholly
// inside by Full.
template <typename Pixel, typename RowOp>
void DrawCells(Image& image, Pixel* pixels, int64_t x, int64_t y, const uint8_t* codes, int64_t n,
               const RowOp row) {
    const int64_t r1 = std::max<int64_t>(0, -y), r2 = std::min<int64_t>(CellHeight, image.height - y);
    const int64_t width = image.width;
    if (r1 >= r2 || n <= 0 || x >= width) return;
    // Cells i1 to i2 - 1 show at least one pixel, cells f1 to f2 - 1 all eight.
    const int64_t i1 = std::min(n, x >= 0 ? 0 : -x / CellWidth);
    const int64_t i2 = std::min(n, (width - x + CellWidth - 1) / CellWidth);
    const int64_t f1 = std::clamp<int64_t>(x >= 0 ? 0 : (-x + CellWidth - 1) / CellWidth, i1, i2);
    const int64_t f2 = std::clamp<int64_t>((width - x) / CellWidth, f1, i2);
    const uint8_t* font = BuiltInFont().data();
    if (n == 1 && x >= 0 && r1 == 0 && r2 == CellHeight && x <= width - CellWidth) {
        // One cell wholly inside, as most single characters are.
        Pixel* line = pixels + y * width + x;
        for (int64_t r = 0; r < CellHeight; ++r, line += width) row.Full(line, font[codes[0] * CellHeight + r]);
        return;
    }
    const auto part = [&](Pixel* line, int64_t i, int64_t r) {
        const int64_t left = x + CellWidth * i;
        const int64_t c1 = std::max<int64_t>(0, -left), c2 = std::min<int64_t>(CellWidth, width - left);
        row.Part(line + left + c1, font[codes[i] * CellHeight + r], c1, c2);
    };
    for (int64_t r = r1; r < r2; ++r) {
        Pixel* line = pixels + (y + r) * width;
        for (int64_t i = i1; i < f1; ++i) part(line, i, r);
        for (int64_t i = f1; i < f2; ++i) row.Full(line + x + CellWidth * i, font[codes[i] * CellHeight + r]);
        for (int64_t i = f2; i < i2; ++i) part(line, i, r);
    }
}

// The one routine that draws the built-in font: the cells of `codes` side by
// side from (x, y), set pixels in `fg`, the others in `bg`, clipped. Only the
// pixel loop differs between the fast paths and the plain rule.
void DrawGlyphRun(Image& image, int64_t x, int64_t y, const uint8_t* codes, int64_t n, uint32_t fg, uint32_t bg) {
    PixelsChanged(image);
    if (!FastPaths()) {
        const uint8_t* font = BuiltInFont().data();
        for (int64_t i = 0; i < n && x + CellWidth * i < image.width; ++i)
            for (int r = 0; r < CellHeight; ++r)
                for (int c = 0; c < CellWidth; ++c)
                    WritePixel(image, x + CellWidth * i + c, y + r,
                               (font[codes[i] * CellHeight + r] & (0x80u >> c)) ? fg : bg);
        return;
    }
    if (image.kind == ImageKind::Palette) {
        DrawCells(image, image.indices.data(), x, y, codes, n,
                  PaletteRow{static_cast<uint8_t>(fg & 255), static_cast<uint8_t>(bg & 255)});
        return;
    }
    if (image.kind != ImageKind::Argb32) return;  // text screens hold codes, not pixels
    const CellColours colours(fg, bg);
    if (colours.nothing) return;
    if (colours.select) {
        DrawCells(image, image.argb.data(), x, y, codes, n, SelectRow{colours});
    } else {
        DrawCells(image, image.argb.data(), x, y, codes, n, BlendRow{colours});
    }
}

// Puts character codes into the cells of a text screen from (row, col), those
// outside the screen left out.
void WriteTextCells(Image& image, int64_t row, int64_t col, const uint8_t* codes, int64_t n) {
    if (row < 1 || row > image.height) return;
    for (int64_t i = 0; i < n; ++i)
        if (col + i >= 1 && col + i <= image.width)
            image.indices[static_cast<size_t>((row - 1) * image.width + col + i - 1)] = codes[i];
}

int32_t PrintBottom(const Image& image) { return std::max(1, TextRows(image) - 1); }

// Scrolls the print area (rows 1 to PrintBottom) up one text row and fills
// its new bottom row with the BackgroundColor.
void ScrollPrintArea(Image& image) {
    PixelsChanged(image);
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
    PixelsChanged(image);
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

// What a control byte does to the cursor or the image.
void ControlByte(Image& image, uint8_t code) {
    const int32_t cols = TextColumns(image);
    switch (code) {
    case 7: std::this_thread::sleep_for(std::chrono::milliseconds(250)); return;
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
    default: return;
    }
}

// Prints bytes that are drawn: a held cursor starts a new row first, each
// byte lands in the cursor's cell and moves the cursor one column on, and the
// last column holds the cursor for what comes next. The bytes that land side
// by side in one row are drawn as one run.
void PrintCells(Image& image, const uint8_t* codes, int64_t n) {
    const int64_t cols = TextColumns(image);
    while (n > 0) {
        if (image.cursorHeld) NewRow(image);
        const int64_t row = image.cursorRow, col = image.cursorCol;
        const int64_t k = std::clamp<int64_t>(cols - col + 1, 1, n);
        if (image.kind == ImageKind::Text) {
            WriteTextCells(image, row, col, codes, k);
        } else {
            DrawGlyphRun(image, (col - 1) * CellWidth, (row - 1) * CellHeight, codes, k, image.foreground,
                         image.background);
        }
        const int64_t last = col + k - 1;
        image.cursorCol = static_cast<int32_t>(last >= cols ? last : last + 1);
        image.cursorHeld = last >= cols;
        codes += k;
        n -= k;
    }
}

}  // namespace

void DrawGlyphCell(Image& image, int64_t x, int64_t y, uint8_t code, uint32_t foreground, uint32_t background) {
    DrawGlyphRun(image, x, y, &code, 1, foreground, background);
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
            if (screen::IsControl(bytes[i])) {
                screen::ControlByte(*image, bytes[i++]);
                continue;
            }
            size_t k = 1;
            while (i + k < n && !screen::IsControl(bytes[i + k])) ++k;
            screen::PrintCells(*image, bytes + i, static_cast<int64_t>(k));
            i += k;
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
        screen::WriteTextCells(*image, y, x, reinterpret_cast<const uint8_t*>(text.data()),
                               static_cast<int64_t>(text.size()));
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
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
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
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return;
    }
    image->foreground = foreground;
    image->background = background;
}
