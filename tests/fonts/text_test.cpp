// Text from glyph strips onto Canvas, and text at text cells.
#include "support.h"

#include <functional>

using namespace fonttest;

namespace {

// Fill colour of Canvas, so any pixel the copies did not touch still shows it.
constexpr uint32_t Marker = 0xFF123456;

// Each test has a 16-row opaque strip for font 5, a 32-row strip with transparent index 0 for font
// 22, a 32-row opaque strip for font 25 and no strip for any other font. Canvas is a 64 x 80 ARGB
// image filled with Marker and selected.
class PutTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontState();
        // Strips whose pixels differ everywhere, index 0 included here and there.
        GlyphStrips[5] = MakeStrip(16, false);
        GlyphStrips[22] = MakeStrip(32, true);
        GlyphStrips[25] = MakeStrip(32, false);
        Canvas = NewImage(64, 80, Argb32Mode);
        SelectScreen(Canvas);
        ClearImage(Marker);
    }

    // Index (3x + 5y) mod 256, so neighbouring pixels differ and index 0 does occur, for example
    // at (0, 0); pixel (8, 0) gets 24.
    static uint8_t StripIndex(int32_t x, int32_t y) { return static_cast<uint8_t>((x * 3 + y * 5) % 256); }

    static ImageHandle MakeStrip(int32_t height, bool transparentBlack) {
        const ImageHandle strip = NewImage(GlyphStripWidth, height, PaletteMode);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < GlyphStripWidth; ++x) SetPixelAt(strip, x, y, StripIndex(x, y));
        if (transparentBlack) {
            // The transparent colour is set on the selected screen, so the strip is selected
            // first; SetUp selects Canvas again afterwards.
            SelectScreen(strip);
            SetTransparentColor(0);
        }
        return strip;
    }

    // The canvas as the copies should leave it: cell by cell, pixel by pixel.
    static std::vector<uint32_t> ExpectedCanvas(int32_t row, int32_t col, const std::string& text, int32_t font,
                                                int32_t height) {
        const screen::Image& strip = ImageOf(GlyphStrips[font]);
        std::vector<uint32_t> canvas(64 * 80, Marker);
        for (size_t i = 0; i < text.size(); ++i) {
            const int32_t code = static_cast<uint8_t>(text[i]);
            // Character i fills the 8-pixel-wide cell at column col + i of the given row, both
            // counted from 1. "Hi!" at row 2, column 3 with height 32 puts 'H' at x 16, y 32 and
            // '!' at x 32.
            const int32_t x1 = (col + static_cast<int32_t>(i) - 1) * 8;
            const int32_t y1 = (row - 1) * height;
            // Only as many rows as the strip has are copied. A 32-high text from the 16-row strip
            // leaves its lower 16 rows at Marker, and a 28-high text from a 32-row strip uses
            // strip rows 0 to 27.
            for (int32_t v = 0; v < std::min(height, strip.height); ++v)
                for (int32_t u = 0; u < 8; ++u) {
                    const int32_t x = x1 + u, y = y1 + v;
                    // Cells that leave the canvas are clipped pixel by pixel: column 0 puts the
                    // first cell at x -8, and row 0 of 32-high text starts at y -32.
                    if (x < 0 || x >= 64 || y < 0 || y >= 80) continue;
                    // The glyph of code c is the 8 strip columns starting at x = c * 8.
                    const uint8_t index = StripIndex(code * 8 + u, v);
                    if (index == strip.transparentIndex) continue;
                    // Palette indices become ARGB through the default palette.
                    canvas[y * 64 + x] = screen::DefaultPalette()[index];
                }
        }
        return canvas;
    }
};

using PutTextRoutine = void (*)(int32_t, int32_t, const std::string&, int32_t);

TEST_F(PutTextTest, CopiesOneGlyphCellPerCharacter) {
    struct Case {
        const char* name;
        PutTextRoutine put;
        int32_t height, font, row, col;
        std::string text;
    };
    // "wxyz" at column 6 runs from x 40 to 71, past the 64-pixel edge. Row 3 of 32-high text
    // starts at y 64 and is cut at 80. Row 0 draws nothing. NUL, bell and escape are drawn as
    // ordinary glyphs.
    const std::vector<Case> cases = {
        {"32 from a 16-row strip", PutText32, 32, 5, 1, 1, "AB"},
        {"32 transparent", PutText32, 32, 22, 2, 3, "Hi!"},
        {"32 opaque, past the right edge", PutText32, 32, 25, 1, 6, "wxyz"},
        {"32 cut at the bottom, col 0", PutText32, 32, 25, 3, 0, "XY"},
        {"32 above the top", PutText32, 32, 22, 0, 1, "Z"},
        {"16 from a 32-row strip, control codes", PutText16, 16, 25, 3, 2, std::string("Q\0\a", 3)},
        {"16 from a 16-row strip", PutText16, 16, 5, 5, 1, "ok"},
        {"28 from a 16-row strip", PutText28, 28, 5, 2, 1, "M"},
        {"28 from a 32-row strip", PutText28, 28, 25, 2, 2, "\xff\x1b"},
    };
    for (const Case& c : cases) {
        SelectScreen(Canvas);
        ClearImage(Marker);
        // Every case also checks that the routine raises no error.
        ErrorRecorder errors{UnexpectedError};
        c.put(c.row, c.col, c.text, c.font);
        EXPECT_EQ(ImageOf(Canvas).argb, ExpectedCanvas(c.row, c.col, c.text, c.font, c.height)) << c.name;
        EXPECT_TRUE(errors.numbers.empty()) << c.name;
    }
}

TEST_F(PutTextTest, DrawsOnCanvasAndLeavesTheDestinationAlone) {
    const ImageHandle other = NewImage(64, 80, PaletteMode);
    SelectScreen(other);
    SetColors(3, 9);
    SetTextCursor(2, 4);
    // With the other image selected, all three routines still draw on Canvas.
    for (PutTextRoutine put : {PutText16, PutText28, PutText32}) put(1, 1, "ab", 25);
    const screen::Image& image = ImageOf(other);
    EXPECT_EQ(image.foreground, 3u);
    EXPECT_EQ(image.background, 9u);
    EXPECT_EQ(image.cursorRow, 2);
    EXPECT_EQ(image.cursorCol, 4);
    EXPECT_EQ(image.indices, std::vector<uint8_t>(64 * 80, 0));
    // The same opaque strip is drawn at the same cell each time, so the 32-high copy covers the
    // 16- and 28-high ones and the canvas equals it alone.
    EXPECT_EQ(ImageOf(Canvas).argb, ExpectedCanvas(1, 1, "ab", 25, 32));
}

TEST_F(PutTextTest, EmptyTextOrAFontWithoutStripDoesNothing) {
    struct Case {
        std::string text;
        int32_t font;
        ImageHandle canvas;
    };
    // An empty text calls nothing, so not even a bad Canvas is noticed.
    for (const Case& c : {Case{"", 25, Canvas},
                          {"", 21, 0},
                          {"ab", 0, Canvas},
                          {"ab", 1, Canvas},
                          {"ab", 21, Canvas},
                          {"ab", 28, Canvas},
                          {"ab", -1, Canvas},
                          {"ab", 100000, Canvas}}) {
        // Canvas is swapped for the case and restored before the checks, so the fill check always
        // reads the real canvas.
        const ImageHandle saved = Canvas;
        Canvas = c.canvas;
        ErrorRecorder errors{UnexpectedError};
        for (PutTextRoutine put : {PutText16, PutText28, PutText32}) put(1, 1, c.text, c.font);
        Canvas = saved;
        EXPECT_TRUE(errors.numbers.empty()) << "font " << c.font;
        // No routine drew anything, whatever the font number.
        EXPECT_EQ(ImageOf(Canvas).argb, std::vector<uint32_t>(64 * 80, Marker)) << "font " << c.font;
    }
}

// PrintCell16 and PrintCell32 must match PrintTextAt at the cell's top-left pixel, in both palette
// and ARGB images. Row 2, column 3 is x = (3 - 1) * 8 = 16, and y is one cell height down.
TEST(PrintCellTest, PrintsAtTheCellsTopLeftPixel) {
    using PrintRoutine = void (*)(int32_t, int32_t, const std::string&);
    struct Case {
        PrintRoutine print;
        int32_t height;
        int32_t mode;
        uint32_t fg, bg;
    };
    for (const Case c : {Case{PrintCell16, 16, PaletteMode, 14, 1},
                         {PrintCell32, 32, PaletteMode, 14, 1},
                         {PrintCell16, 16, Argb32Mode, 0xFFFFFFFF, 0x00000000},
                         {PrintCell32, 32, Argb32Mode, 0xFF00FF00, 0xFF0000FF}}) {
        const std::string text("Ab\x01\0", 4);
        const ImageHandle expected = NewImage(48, 96, c.mode);
        SelectScreen(expected);
        ClearImage(c.mode == PaletteMode ? 7 : 0xFF808080);
        SetColors(c.fg, c.bg);
        // The reference drawing goes on a second image with the same fill and colours.
        PrintTextAt(16, c.height, text);
        const ImageHandle drawn = NewImage(48, 96, c.mode);
        SelectScreen(drawn);
        ClearImage(c.mode == PaletteMode ? 7 : 0xFF808080);
        SetColors(c.fg, c.bg);
        c.print(2, 3, text);
        // An empty text at another cell must change nothing.
        c.print(2, 7, "");
        const screen::Image& a = ImageOf(drawn);
        const screen::Image& b = ImageOf(expected);
        EXPECT_EQ(a.argb, b.argb);
        EXPECT_EQ(a.indices, b.indices);
        // After the prints the text cursor is at row 1, column 1.
        EXPECT_EQ(a.cursorRow, 1);
        EXPECT_EQ(a.cursorCol, 1);
        // Guards against both images being untouched, since two untouched images would also
        // compare equal.
        EXPECT_TRUE(c.mode == PaletteMode ? a.indices != std::vector<uint8_t>(48 * 96, 7)
                                          : a.argb != std::vector<uint32_t>(48 * 96, 0xFF808080));
    }
}

}  // namespace
