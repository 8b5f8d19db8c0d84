// Font tables and the two start-up phases that fill them.
#include "fonts/fonts.h"

FontTable16 CapturedFont{};
std::array<FontTable16, 19> Fonts8x16{};
std::array<FontTable32, 6> Fonts8x32{};

std::array<ImageHandle, 28> GlyphStrips{};
ImageHandle PaletteStrip = 0;
ImageHandle Canvas = 0;

namespace {
// A table element is the one-byte text of its value.
uint8_t ElementOf(int32_t value) {
    const std::string text = Chr(value);
    return text.empty() ? 0 : static_cast<uint8_t>(Asc(text));
}

// 8x32 font f is 8x16 font SourceFont[f - 22] at twice its height.
constexpr std::array<int32_t, 6> SourceFont = {9, 6, 8, 18, 19, 20};
}  // namespace

// Every block is stored, fonts 10, 11 and 16 included, so each table holds its block.
void BuildFonts8x16() {
    for (int32_t font = 2; font <= 20; ++font) {
        FontTable16& table = Fonts8x16[font - 2];
        for (int32_t code = 0; code <= 255; ++code) {
            for (int32_t row = 0; row <= 15; ++row) {
                table[row][code] = ElementOf(ReadDataNumber());
            }
        }
        RenderGlyphStrip16(font);
    }
}

void BuildFonts8x32() {
    for (int32_t font = 22; font <= 27; ++font) {
        const FontTable16& source = Fonts8x16[SourceFont[font - 22] - 2];
        FontTable32& table = Fonts8x32[font - 22];
        for (int32_t code = 0; code <= 255; ++code) {
            for (int32_t row = 0; row <= 15; ++row) {
                const uint8_t value = source[row][code];
                table[2 * row][code] = value;
                table[2 * row + 1][code] = value;
            }
        }
        RenderGlyphStrip32(font);
    }
}
