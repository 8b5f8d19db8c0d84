// Glyph drawing by pixels: bit orders, clipping, colours, the transparency step,
// font ranges and CaptureFont.
#include "support.h"

#include <functional>
#include <set>

using namespace fonttest;

namespace {

// Each test starts from ResetFontState, so the tables are zero and the drawing routines see no
// glyph bits until a test stores them.
class GlyphDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFontState(); }

    // A new palette image, made the screen.
    static ImageHandle Screen(int32_t width, int32_t height, int32_t mode = PaletteMode) {
        const ImageHandle image = NewImage(width, height, mode);
        // The drawing routines take no image argument and write to the selected screen, so this
        // helper also selects the image it returns.
        SelectScreen(image);
        return image;
    }

    // Pixels of the image whose value differs from `background`, as (x, y) pairs.
    static std::set<std::pair<int32_t, int32_t>> Changed(ImageHandle image, uint32_t background) {
        // The set makes the result independent of scan order, so a test can compare it whole with
        // an expected set.
        std::set<std::pair<int32_t, int32_t>> changed;
        const screen::Image& img = ImageOf(image);
        for (int32_t y = 0; y < img.height; ++y)
            for (int32_t x = 0; x < img.width; ++x)
                if (PixelAt(image, x, y) != background) changed.insert({x, y});
        return changed;
    }

    // With every byte 0xFF, any glyph drawn from these tables fills its whole cell, so an
    // unchanged pixel means clipping or a rejected font.
    static void FillAllTables(uint8_t value) {
        for (auto& t : Fonts8x16)
            for (auto& row : t) row.fill(value);
        for (auto& t : Fonts8x32)
            for (auto& row : t) row.fill(value);
        for (auto& row : CapturedFont) row.fill(value);
    }
};

TEST_F(GlyphDrawingTest, RowBytesGiveTheirPixelsInEachBitOrder) {
    // Glyph 7, row 3 of each table holds the byte; drawn at cell (1, 2), so x0 = 8.
    struct Routine {
        std::function<void(uint8_t)> store;
        std::function<void()> draw;
    };
    // Font 5 lands in Fonts8x16[3] and font 23 in Fonts8x32[1]; the Lsb routine takes no font and
    // reads CapturedFont, indexed [row][code].
    const Routine lsb16 = {[](uint8_t b) { CapturedFont[3][7] = b; }, [] { DrawGlyphLsb16(1, 2, 9, 7); }};
    const Routine msb16 = {[](uint8_t b) { Fonts8x16[5 - 2][3][7] = b; }, [] { DrawGlyph16(1, 2, 9, 7, 5); }};
    const Routine msb32 = {[](uint8_t b) { Fonts8x32[23 - 22][3][7] = b; },
                           [] { DrawGlyph32(1, 2, 9, 7, 23, False); }};
    struct Case {
        const char* name;
        const Routine& routine;
        uint8_t bits;
        std::set<int32_t> xs;
    };
    // 0xC6 is 11000110: most-significant-first sets offsets 0, 1, 5, 6 (x 8, 9, 13, 14),
    // least-significant-first sets 1, 2, 6, 7 (x 9 to 15); 0x38 and 0x1C are mirrors and give the
    // same pixels.
    const std::vector<Case> cases = {
        {"DrawGlyph16", msb16, 0xC6, {8, 9, 13, 14}},
        {"DrawGlyph32", msb32, 0xC6, {8, 9, 13, 14}},
        {"DrawGlyphLsb16", lsb16, 0xC6, {9, 10, 14, 15}},
        {"DrawGlyph16", msb16, 0x38, {10, 11, 12}},
        {"DrawGlyphLsb16", lsb16, 0x1C, {10, 11, 12}},
        {"DrawGlyph16", msb16, 0x00, {}},
        {"DrawGlyph32", msb32, 0xFF, {8, 9, 10, 11, 12, 13, 14, 15}},
        {"DrawGlyphLsb16", lsb16, 0xFF, {8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        // The store writes into shared tables, so each case resets them to keep an earlier case's
        // byte from adding pixels.
        ResetFontState();
        const ImageHandle image = Screen(32, 32);
        c.routine.store(c.bits);
        c.routine.draw();
        std::set<std::pair<int32_t, int32_t>> expected;
        for (int32_t x : c.xs) expected.insert({x, 3});
        EXPECT_EQ(Changed(image, 0), expected) << c.name << " " << int(c.bits);
        for (int32_t x : c.xs) EXPECT_EQ(PixelAt(image, x, 3), 9u);
    }
}

// Font 2 is Fonts8x16[0]; glyph 1's 0xF0 paints x 0 to 3 in 4, then glyph 2's 0x3C paints x 2 to 5
// in 6, and x 0, 1 keep 4 because zero bits write nothing.
TEST_F(GlyphDrawingTest, ZeroBitsKeepWhatTheImageHeld) {
    const ImageHandle image = Screen(8, 16);
    Fonts8x16[0][0][1] = 0xF0;
    Fonts8x16[0][0][2] = 0x3C;
    DrawGlyph16(1, 1, 4, 1, 2);
    DrawGlyph16(1, 1, 6, 2, 2);
    const std::vector<uint32_t> row = {4, 4, 6, 6, 6, 6, 0, 0};
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(PixelAt(image, x, 0), row[x]) << x;
}

TEST_F(GlyphDrawingTest, CellsAreClippedAtTheImageEdges) {
    FillAllTables(0xFF);
    struct Case {
        int32_t row, col;
        int32_t expectedPixels;
        int32_t minX;
    };
    // A 2048-wide image holds 256 cells: column 256 sits at x 2040 and gives 8 x 16 = 128 pixels;
    // row 2, row 0, column 257 and column 0 fall wholly outside.
    for (const Case c : {Case{1, 256, 128, 2040}, {2, 1, 0, 0}, {0, 1, 0, 0}, {1, 257, 0, 0}, {1, 0, 0, 0}}) {
        const ImageHandle image = Screen(2048, 16);
        DrawGlyph16(c.row, c.col, 5, 65, 2);
        const auto changed = Changed(image, 0);
        EXPECT_EQ(static_cast<int32_t>(changed.size()), c.expectedPixels) << c.row << "," << c.col;
        for (const auto& [x, y] : changed) EXPECT_GE(x, c.minX);
    }
}

TEST_F(GlyphDrawingTest, ColoursGoToSetPixelUnchanged) {
    Fonts8x16[0][0][65] = 0x80;
    const ImageHandle palette = Screen(8, 16);
    DrawGlyph16(1, 1, 300, 65, 2);
    EXPECT_EQ(PixelAt(palette, 0, 0), 44u);  // 300 AND 255

    // On a 32-bit image a colour below 0x01000000 has alpha 0 and writes nothing.
    const ImageHandle argb = Screen(8, 16, Argb32Mode);
    ClearImage(0xFF336699);
    DrawGlyph16(1, 1, 200, 65, 2);
    EXPECT_EQ(Changed(argb, 0xFF336699).size(), 0u);
    DrawGlyph16(1, 1, 0xFF010203, 65, 2);
    EXPECT_EQ(PixelAt(argb, 0, 0), 0xFF010203u);
}

TEST_F(GlyphDrawingTest, TransparencyStepOnAPaletteImageHappensWhateverTheFont) {
    struct Case {
        int32_t font, flag, expectedIndex;
    };
    // Font 5 is outside DrawGlyph32's range and draws nothing, yet a set flag still makes index 0
    // transparent; with False the new image keeps -1, and flag 1 counts as set.
    for (const Case c : {Case{22, True, 0}, {5, True, 0}, {27, 1, 0}, {22, False, -1}}) {
        const ImageHandle image = Screen(16, 32);
        DrawGlyph32(1, 1, 51, 65, c.font, c.flag);
        EXPECT_EQ(ImageOf(image).transparentIndex, c.expectedIndex) << c.font << "," << c.flag;
    }
}

TEST_F(GlyphDrawingTest, TransparencyStepOnA32BitImageClearsEarlierBlackOnly) {
    // Font 22 is Fonts8x32[0]; bit 0x80 of code 65 in all 32 rows fills column 0 of the cell.
    for (auto& row : Fonts8x32[0]) row[65] = 0x80;  // column 0 of the glyph
    struct Case {
        int32_t font, flag;
        bool cleared;
        bool drawn;
    };
    // Font 5 is out of range, so it clears without drawing; font 22 with False draws without
    // clearing.
    for (const Case c : {Case{22, True, true, true}, {5, True, true, false}, {22, False, false, true}}) {
        const ImageHandle image = Screen(4, 40, Argb32Mode);
        ClearImage(0xFF000000);               // pure black, opaque
        SetPixelAt(image, 1, 0, 0x40000000);  // pure black, partly transparent
        SetPixelAt(image, 2, 0, 0xFF000001);  // nearly black
        // Pixel (0, 0) ends opaque black when drawn even though clearing ran, so the clear comes
        // first; row 35 lies below the cell yet is cleared, so the step covers the whole image.
        DrawGlyph32(1, 1, 0xFF000000, 65, c.font, c.flag);
        const uint32_t black = c.cleared ? 0x00000000 : 0xFF000000;
        EXPECT_EQ(PixelAt(image, 0, 0), c.drawn ? 0xFF000000 : black) << c.font;  // glyph pixel
        EXPECT_EQ(PixelAt(image, 0, 35), black);                                  // below the cell
        // Black with alpha 0x40 is cleared too while 0xFF000001 is kept, so the alpha byte is
        // ignored and a nearly black value is not matched.
        EXPECT_EQ(PixelAt(image, 1, 0), c.cleared ? 0x00000000 : 0x40000000);
        EXPECT_EQ(PixelAt(image, 2, 0), 0xFF000001u);
        EXPECT_EQ(PixelAt(image, 3, 5), black);
    }
}

TEST_F(GlyphDrawingTest, FontsOutsideTheRoutinesRangeDrawNothing) {
    FillAllTables(0xFF);
    struct Case {
        const char* name;
        std::function<void(int32_t)> draw;
        std::vector<int32_t> off, on;
    };
    // The on and off values bracket the ranges 2 to 20 for DrawGlyph16 and 22 to 27 for
    // DrawGlyph32, with 21 in neither.
    const std::vector<Case> cases = {
        {"DrawGlyph16", [](int32_t f) { DrawGlyph16(1, 1, 7, 65, f); }, {-3, 0, 1, 21, 22, 27, 1000}, {2, 10, 20}},
        {"DrawGlyph32",
         [](int32_t f) { DrawGlyph32(1, 1, 7, 65, f, False); },
         {-3, 0, 1, 2, 20, 21, 28, 1000},
         {22, 27}},
    };
    for (const Case& c : cases) {
        for (int32_t f : c.off) {
            const ImageHandle image = Screen(8, 32);
            c.draw(f);
            EXPECT_EQ(Changed(image, 0).size(), 0u) << c.name << " font " << f;
        }
        for (int32_t f : c.on) {
            const ImageHandle image = Screen(8, 32);
            c.draw(f);
            EXPECT_GT(Changed(image, 0).size(), 0u) << c.name << " font " << f;
        }
    }
    // Nothing was written to any table either.
    for (const auto& t : Fonts8x16)
        for (const auto& row : t)
            for (uint8_t b : row) ASSERT_EQ(b, 0xFF);
    for (const auto& t : Fonts8x32)
        for (const auto& row : t)
            for (uint8_t b : row) ASSERT_EQ(b, 0xFF);
}

TEST_F(GlyphDrawingTest, CapturedFontIsEmptyUntilCaptured) {
    const ImageHandle image = Screen(8, 16);
    // After ResetFontState the captured table is zero, so none of the 256 codes sets a pixel.
    for (int32_t ch = 0; ch < 256; ++ch) DrawGlyphLsb16(1, 1, 15, ch);
    EXPECT_EQ(Changed(image, 0).size(), 0u);
}

TEST_F(GlyphDrawingTest, CaptureFontOnAPaletteImageHoldsTheBuiltInGlyphs) {
    const ImageHandle source = Screen(8, 16);
    CaptureFont();
    // The cell ends with the blank glyph 255: all background.
    EXPECT_EQ(Changed(source, 0).size(), 0u);

    bool sawPixels234 = false;
    for (int32_t ch = 0; ch < 256; ++ch) {
        // Each code is printed, then drawn from the captured table; the drawn cell must hold 15
        // exactly where printing put 15 and background elsewhere.
        const ImageHandle printed = Screen(8, 16);
        PrintTextAt(0, 0, Chr(ch));
        const ImageHandle drawn = Screen(8, 16);
        DrawGlyphLsb16(1, 1, 15, ch);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(PixelAt(drawn, x, y), PixelAt(printed, x, y) == 15 ? 15u : 0u)
                    << "code " << ch << " at " << x << "," << y;
        for (int32_t r = 0; r < 16; ++r) {
            // The built-in font stores 16 bytes per code, most significant bit leftmost; a row
            // 0x38 (00111000) must be captured as its mirror 0x1C (00011100), least significant
            // bit leftmost.
            if (screen::BuiltInFont()[ch * 16 + r] == 0x38) {
                EXPECT_EQ(CapturedFont[r][ch], 0x1C);
                sawPixels234 = true;
            }
        }
    }
    // The flag proves at least one built-in row equals 0x38, so the mirror check above ran.
    EXPECT_TRUE(sawPixels234);
}

TEST_F(GlyphDrawingTest, CaptureFontReadsOnlyWhatTheImageHolds) {
    struct Case {
        int32_t width, height, mode;
    };
    for (const Case c : {Case{8, 16, Argb32Mode}, {4, 8, PaletteMode}}) {
        // Rows the capture cannot read are expected zero, so the table is cleared first to tell
        // them from an earlier case.
        CapturedFont = {};
        Screen(c.width, c.height, c.mode);
        if (c.mode == PaletteMode) SetColors(15, 3);  // every pixel inside reads > 0
        CaptureFont();
        for (int32_t r = 0; r < 16; ++r) {
            // A 4x8 image gives rows 0 to 7 the value (1 << 4) - 1 = 0x0F, its four leftmost
            // pixels, and rows 8 to 15 zero; an 8x16 image gives 0xFF in every row.
            const uint8_t expected =
                r < c.height ? static_cast<uint8_t>(c.width >= 8 ? 0xFF : (1u << c.width) - 1) : 0;
            for (int32_t ch = 0; ch < 256; ++ch)
                ASSERT_EQ(CapturedFont[r][ch], expected) << c.width << "x" << c.height << " row " << r;
        }
    }
}

}  // namespace
