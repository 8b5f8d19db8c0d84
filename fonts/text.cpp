// Text from glyph strips (onto Canvas) and at text cells (onto the DestinationImage).
#include "fonts/fonts.h"

namespace {
bool HasGlyphStrip(int32_t font) {
    return (font >= FirstFont16 && font <= LastFont16) || (font >= FirstFont32 && font <= LastFont32);
}

// One 8 x height copy per character, the glyph cell of its code out of the strip.
void PutTextFromStrip(int32_t row, int32_t col, const std::string& text, int32_t font, int32_t height) {
    if (text.empty() || !HasGlyphStrip(font)) return;
    const int32_t n = static_cast<int32_t>(text.size());
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t code = static_cast<uint8_t>(text[i - 1]);
        const int32_t x1 = (col + i - 2) * 8;
        const int32_t y1 = (row - 1) * height;
        const int32_t sx1 = code * 8;
        PutImage({x1, y1, x1 + 7, y1 + height - 1}, GlyphStrips[font], Canvas, {sx1, 0, sx1 + 7, height - 1});
    }
}
}  // namespace

void PutText16(int32_t row, int32_t col, const std::string& text, int32_t font) {
    PutTextFromStrip(row, col, text, font, 16);
}
void PutText28(int32_t row, int32_t col, const std::string& text, int32_t font) {
    PutTextFromStrip(row, col, text, font, 28);
}
void PutText32(int32_t row, int32_t col, const std::string& text, int32_t font) {
    PutTextFromStrip(row, col, text, font, 32);
}

void PrintCell16(int32_t row, int32_t col, const std::string& text) {
    PrintTextAt((col - 1) * 8, (row - 1) * 16, text);
}
void PrintCell32(int32_t row, int32_t col, const std::string& text) {
    PrintTextAt((col - 1) * 8, (row - 1) * 32, text);
}
