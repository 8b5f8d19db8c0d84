// Text in the built-in 8x16 font: printing at the text cursor and at pixel
// positions, the cursor and the colours.
#include "screen/core.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace screen {
namespace {

constexpr int CellWidth = 8;
constexpr int CellHeight = 16;

// Glyph cell, clipped to the image, with one loop per kind of colour pair so
// that opaque colours are plain stores.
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
    const uint32_t fa = fg >> 24, ba = bg >> 24;
    for (int64_t r = r1; r < r2; ++r) {
        uint32_t* out = image.argb.data() + (y + r) * image.width + x;
        const unsigned bits = glyph[r];
        if (fa == 255 && ba == 255) {
            for (int64_t c = c1; c < c2; ++c) out[c] = (bits & (0x80u >> c)) ? fg : bg;
        } else if (fa == 255 && ba == 0) {
            for (int64_t c = c1; c < c2; ++c)
                if (bits & (0x80u >> c)) out[c] = fg;
        } else {
            for (int64_t c = c1; c < c2; ++c) out[c] = ApplyPixelRule(out[c], (bits & (0x80u >> c)) ? fg : bg);
        }
    }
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
        for (const char ch : text) screen::PrintByte(*image, static_cast<uint8_t>(ch));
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
        for (size_t i = 0; i < text.size(); ++i) {
            const int64_t left = int64_t{x} + 8 * static_cast<int64_t>(i);
            if (left >= image->width) break;
            screen::DrawGlyphCell(*image, left, y, static_cast<uint8_t>(text[i]), image->foreground,
                                  image->background);
        }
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
