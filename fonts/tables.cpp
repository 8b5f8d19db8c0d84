// Font tables and the two start-up phases that fill them.
#include "fonts/fonts.h"

FontTable16 CapturedFont{};
std::array<FontTable16, LastFont16 - FirstFont16 + 1> Fonts8x16{};
std::array<FontTable32, LastFont32 - FirstFont32 + 1> Fonts8x32{};

std::array<ImageHandle, LastFont32 + 1> GlyphStrips{};
ImageHandle PaletteStrip = 0;
ImageHandle Canvas = 0;

namespace {
// A table element is the one-byte text of its value.
uint8_t ElementOf(int32_t value) {
    const std::string text = Chr(value);
    return text.empty() ? 0 : static_cast<uint8_t>(Asc(text));
}

// 8x32 font f is 8x16 font SourceFont[f - FirstFont32] at twice its height.
constexpr std::array<int32_t, LastFont32 - FirstFont32 + 1> SourceFont = {9, 6, 8, 18, 19, 20};
}  // namespace

// Every block is stored, fonts 10, 11 and 16 included, so each table holds its block.
void BuildFonts8x16() {
    for (int32_t font = FirstFont16; font <= LastFont16; ++font) {
        FontTable16& table = Fonts8x16[font - FirstFont16];
        for (int32_t code = 0; code <= 255; ++code) {
            for (int32_t row = 0; row <= 15; ++row) {
                table[row][code] = ElementOf(ReadDataNumber());
            }
        }
        RenderGlyphStrip16(font);
    }
}

void BuildFonts8x32() {
    for (int32_t font = FirstFont32; font <= LastFont32; ++font) {
        const FontTable16& source = Fonts8x16[SourceFont[font - FirstFont32] - FirstFont16];
        FontTable32& table = Fonts8x32[font - FirstFont32];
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
