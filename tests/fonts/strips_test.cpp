// Glyph strips and the palette strip, rendered from the carried glyph data.
#include "fonts/glyph_data.h"
#include "support.h"

#include <functional>

using namespace fonttest;

namespace {

// SetUpTestSuite runs once, so every test reads the same built strips and the three screen handles
// recorded between build steps.
class GlyphStripsTest : public ::testing::Test {
protected:
    // The start-up's work, once for the suite.
    static void SetUpTestSuite() {
        ResetFontState();
        CreateGlyphStrips();
        // The 8x32 strips are cleared before drawing: dirty them to see it.
        for (int32_t f = FirstFont32; f <= LastFont32; ++f) {
            SelectScreen(GlyphStrips[f]);
            ClearImage(7);
        }
        // The builders take their glyph bytes from this data text, so it is set before any of them
        // runs.
        screen::SetDataText(GlyphData());
        BuildFonts8x16();
        // Recording the selected screen after each step lets StripsAreRenderedInStartUpOrder see
        // which image each builder drew last.
        screenAfter16 = screen::ScreenHandle();
        BuildPaletteStrip();
        screenAfterPalette = screen::ScreenHandle();
        BuildFonts8x32();
        screenAfter32 = screen::ScreenHandle();
    }

    // Most significant bit first: x 10 is offset 2 of its byte, so bit 5 is tested.
    static bool GlyphBit(uint8_t rowByte, int32_t x) { return (rowByte >> (7 - x % 8)) & 1; }

    static void ExpectStripPixels(ImageHandle strip, int32_t height, uint32_t transparent,
                                  const std::function<uint32_t(int32_t x, int32_t y)>& expected) {
        const screen::Image& image = ImageOf(strip);
        ASSERT_EQ(image.kind, screen::ImageKind::Palette);
        ASSERT_EQ(image.width, 2048);
        ASSERT_EQ(image.height, height);
        EXPECT_EQ(image.transparentIndex, static_cast<int32_t>(transparent));
        EXPECT_EQ(image.palette, screen::DefaultPalette());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < GlyphStripWidth; ++x)
                ASSERT_EQ(PixelAt(strip, x, y), expected(x, y)) << "at " << x << "," << y;
    }

    static inline ImageHandle screenAfter16 = 0, screenAfterPalette = 0, screenAfter32 = 0;
};

TEST_F(GlyphStripsTest, EachGlyphOfAn8x16StripIsInTheColourOfItsCode) {
    for (int32_t f = FirstFont16; f <= LastFont16; ++f) {
        SCOPED_TRACE("font " + std::to_string(f));
        // Every glyph uses its own code as colour: x 520 is code 65, so its set bits hold index
        // 65, and no index is transparent.
        ExpectStripPixels(GlyphStrips[f], 16, static_cast<uint32_t>(-1), [&](int32_t x, int32_t y) {
            const int32_t code = x / 8;
            return GlyphBit(Fonts8x16[f - FirstFont16][y][code], x) ? static_cast<uint32_t>(code) : 0u;
        });
    }
}

TEST_F(GlyphStripsTest, An8x32StripHoldsItsGlyphsInOneColourOnIndex0) {
    struct Case {
        int32_t font;
        uint32_t colour;
        uint32_t transparent;
    };
    // Fonts 22 to 24 draw in 51 with index 0 transparent, 25 to 27 in 46 with none; every clear
    // bit must be 0, which also shows the dirtying 7 was cleared.
    for (const Case c : {Case{22, 51, 0},
                         {23, 51, 0},
                         {24, 51, 0},
                         {25, 46, static_cast<uint32_t>(-1)},
                         {26, 46, static_cast<uint32_t>(-1)},
                         {27, 46, static_cast<uint32_t>(-1)}}) {
        SCOPED_TRACE("font " + std::to_string(c.font));
        ExpectStripPixels(GlyphStrips[c.font], 32, c.transparent, [&](int32_t x, int32_t y) {
            return GlyphBit(Fonts8x32[c.font - 22][y][x / 8], x) ? c.colour : 0u;
        });
    }
}

TEST_F(GlyphStripsTest, ThePaletteStripShowsGlyph186InEveryColour) {
    ASSERT_NE(PaletteStrip, 0);
    EXPECT_EQ(screenAfterPalette, PaletteStrip);
    ExpectStripPixels(PaletteStrip, 16, static_cast<uint32_t>(-1), [](int32_t x, int32_t) {
        // Cell x / 8 sets columns 1, 2, 5 and 6 in its own colour: x 2045 is column 5 of cell 255,
        // while x 2047 is column 7 and stays 0.
        const int32_t u = x % 8;
        return (u == 1 || u == 2 || u == 5 || u == 6) ? static_cast<uint32_t>(x / 8) : 0u;
    });
    EXPECT_EQ(PixelAt(PaletteStrip, 2045, 3), 255u);
    EXPECT_EQ(PixelAt(PaletteStrip, 2047, 3), 0u);
}

TEST_F(GlyphStripsTest, StripsAreRenderedInStartUpOrder) {
    // Strips exist for fonts 2 to 20 and 22 to 27, so slot 21 stays 0; each step leaves its last
    // strip selected.
    EXPECT_EQ(screenAfter16, GlyphStrips[20]);
    EXPECT_EQ(screenAfter32, GlyphStrips[27]);
    EXPECT_EQ(GlyphStrips[21], 0);
}

TEST_F(GlyphStripsTest, CopiedCellsAreTransparentOrOpaqueByFont) {
    // The blank glyph 32: font 22 leaves Canvas as it was, font 25 writes opaque black.
    struct Case {
        int32_t font;
        uint32_t expected;
    };
    for (const Case c : {Case{22, 0xFF224466}, {25, 0xFF000000}}) {
        // Font 22's strip has transparent index 0, so the blank cell leaves the background; font
        // 25's has none, so index 0 is copied as opaque black, and x 8, past the cell, must stay.
        Canvas = NewImage(16, 32, Argb32Mode);
        SelectScreen(Canvas);
        ClearImage(0xFF224466);
        PutText32(1, 1, " ", c.font);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(PixelAt(Canvas, x, y), c.expected) << c.font;
        EXPECT_EQ(PixelAt(Canvas, 8, 0), 0xFF224466u);
    }
}

}  // namespace
