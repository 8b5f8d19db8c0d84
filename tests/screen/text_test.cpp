// PrintText with the text cursor (wrap, hold, newline, scroll, control bytes),
// PrintTextAt, SetTextCursor, SetColors, and the glyph fast paths.
#include "support.h"
#include "tests/case_name.h"

#include <string>

namespace {

class TextTest : public ScreenTest {};

// The colours a fresh screen draws text in, as the default arguments of CellShows assume.
constexpr uint32_t Fg = 0xFFFFFFFFu, Bg = 0xFF000000u;

// True when the 8x16 cell with top-left (x, y) shows glyph `code` in the
// image's colours (clipped parts ignored).
bool CellShows(ImageHandle handle, int64_t x, int64_t y, uint8_t code, uint32_t fg = Fg, uint32_t bg = Bg) {
    const screen::Image& image = ImageOf(handle);
    const auto& font = screen::BuiltInFont();
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            const int64_t px = x + c, py = y + r;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            // Each glyph takes 16 font bytes, one per row, with bit 7 as the leftmost column.
            const uint32_t want = (font[size_t(code) * 16 + size_t(r)] & (0x80 >> c)) ? fg : bg;
            if (image.argb[size_t(py * image.width + px)] != want) return false;
        }
    return true;
}

bool CellAt(ImageHandle handle, int32_t row, int32_t col, char code) {
    // Rows and columns count from 1, so cell (2, 3) starts at pixel (16, 16).
    return CellShows(handle, (col - 1) * 8, (row - 1) * 16, static_cast<uint8_t>(code));
}

struct Cursor {
    int32_t row, col;
    bool held = false;
};

Cursor CursorOf(ImageHandle handle) {
    const screen::Image& image = ImageOf(handle);
    return {image.cursorRow, image.cursorCol, image.cursorHeld};
}

// 10 columns by 4 rows; the print area is rows 1 to 3.
ImageHandle SmallScreen() { return MakeScreen(80, 64, 32); }

TEST_F(TextTest, PrintsCellsAtTheCursorAndMovesOneColumnPerByte) {
    const ImageHandle s = SmallScreen();
    PrintText("Hi", false);
    EXPECT_TRUE(CellAt(s, 1, 1, 'H'));
    EXPECT_TRUE(CellAt(s, 1, 2, 'i'));
    // The column moves one per byte drawn; passing true as the second argument also ends the line.
    EXPECT_EQ(CursorOf(s).col, 3);
    PrintText("!", true);
    EXPECT_TRUE(CellAt(s, 1, 3, '!'));
    EXPECT_EQ(CursorOf(s).row, 2);
    EXPECT_EQ(CursorOf(s).col, 1);
}

struct WrapCase {
    const char* what;
    int32_t startCol;
    std::string text;
    int32_t firstRow, firstCol;  // where the text's first byte lands
    Cursor after;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << CaseName(c.what); }

class PrintTextWrap : public TextTest, public ::testing::WithParamInterface<WrapCase> {};

// Text that fits goes at the cursor; text that does not fit moves whole to a new row unless it is
// longer than a row, which then wraps inside from column 1.
TEST_P(PrintTextWrap, StartsANewRowOnlyWhenTheTextDoesNotFit) {
    const WrapCase& c = GetParam();
    const ImageHandle s = SmallScreen();
    SetTextCursor(1, c.startCol);
    PrintText(c.text, false);
    EXPECT_TRUE(CellAt(s, c.firstRow, c.firstCol, c.text[0])) << c.what;
    const Cursor after = CursorOf(s);
    EXPECT_EQ(after.row, c.after.row) << c.what;
    EXPECT_EQ(after.col, c.after.col) << c.what;
    EXPECT_EQ(after.held, c.after.held) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintTextWrap,
    ::testing::Values(WrapCase{"fits in the rest of the row", 7, "abcd", 1, 7, {1, 10, true}},
                      WrapCase{"one byte too long", 8, "abcd", 2, 1, {2, 5, false}},
                      WrapCase{
                          "longer than a row from column 1 wraps inside", 1, "0123456789AB", 1, 1, {2, 3, false}},
                      WrapCase{"exactly a row from column 1 holds", 1, "0123456789", 1, 1, {1, 10, true}},
                      WrapCase{"short text mid-row", 3, "xy", 1, 3, {1, 5, false}}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST_F(TextTest, HeldCursorSendsTheNextTextToANewRow) {
    const ImageHandle s = SmallScreen();
    PrintText("0123456789", false);
    PrintText("x", false);
    EXPECT_TRUE(CellAt(s, 1, 10, '9'));
    EXPECT_TRUE(CellAt(s, 2, 1, 'x'));
}

TEST_F(TextTest, SetTextCursorEndsTheHold) {
    const ImageHandle s = SmallScreen();
    PrintText("0123456789", false);
    SetTextCursor(1, 10);
    PrintText("y", false);
    EXPECT_TRUE(CellAt(s, 1, 10, 'y'));
    // Writing column 10 again sets the hold again.
    EXPECT_TRUE(CursorOf(s).held);
}

TEST_F(TextTest, NewlineAfterAHeldRowMovesOneRowOnly) {
    const ImageHandle s = SmallScreen();
    // The newline ends the hold and moves one row down, not two.
    PrintText("0123456789", true);
    EXPECT_EQ(CursorOf(s).row, 2);
    EXPECT_EQ(CursorOf(s).col, 1);
    EXPECT_FALSE(CursorOf(s).held);
}

TEST_F(TextTest, NewRowBelowThePrintAreaScrollsItAndFillsItsBottomRow) {
    const ImageHandle s = SmallScreen();
    SetTextCursor(4, 1);
    // Row 4 is drawn outside the scroll, so it must come through the scroll unchanged.
    PrintText("Z", false);  // the last row is outside the print area
    SetColors(Fg, 0xFF304050u);
    SetTextCursor(1, 1);
    PrintText("1", true);
    PrintText("2", true);
    SetColors(Fg, Bg);
    // Rows 2 and 3 move up to rows 1 and 2, and the freed row 3 is filled with the background set
    // now.
    PrintText("3", true);  // row 4 would be next: scroll
    EXPECT_EQ(CursorOf(s).row, 3);
    // Row 1 now shows what row 2 held, drawn with the other background.
    EXPECT_TRUE(CellShows(s, 0, 0, '2', Fg, 0xFF304050u));
    EXPECT_TRUE(CellAt(s, 2, 1, '3'));
    // Pixel rows 32 to 47 are text row 3.
    for (int32_t y = 32; y < 48; ++y)
        for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(Argb(s, x, y), Bg) << x << "," << y;
    EXPECT_TRUE(CellAt(s, 4, 1, 'Z'));
}

TEST_F(TextTest, ScrollFillsWithTheBackgroundValueItself) {
    const ImageHandle s = SmallScreen();
    // A background with alpha 0 would change nothing under the pixel rule, so the scroll must
    // write the value itself.
    SetColors(Fg, 0x00FFFFFFu);
    SetTextCursor(3, 1);
    PrintText("", true);
    for (int32_t y = 32; y < 48; ++y) EXPECT_EQ(Argb(s, 5, y), 0x00FFFFFFu);
    // Pixel row 31 takes what text row 3 held before, still 0, showing that only the bottom print
    // row is filled.
    EXPECT_EQ(Argb(s, 5, 31), 0u);
}

TEST_F(TextTest, OneRowImageScrollsItsOnlyRow) {
    // 40x20 gives 5 columns and one whole row; pixel rows 16 to 19 belong to no cell.
    const ImageHandle s = MakeScreen(40, 20, 32);
    PrintText("ab", true);
    EXPECT_EQ(CursorOf(s).row, 1);
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(Argb(s, x, 5), Bg);
    // Pixel row 17 is outside the only cell row, so the scroll leaves it alone.
    EXPECT_EQ(Argb(s, 0, 17), 0u);
}

struct ControlCase {
    const char* what;
    Cursor start;
    std::string text;
    Cursor after;
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << CaseName(c.what); }

class ControlBytes : public TextTest, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlBytes, ActInsteadOfBeingDrawn) {
    const ControlCase& c = GetParam();
    const ImageHandle s = SmallScreen();
    // Filling the screen with a known colour shows that no control byte draws anything.
    ClearImage(0xFF445566u);
    SetTextCursor(c.start.row, c.start.col);
    PrintText(c.text, false);
    const Cursor after = CursorOf(s);
    EXPECT_EQ(after.row, c.after.row) << c.what;
    EXPECT_EQ(after.col, c.after.col) << c.what;
    for (uint32_t pixel : ImageOf(s).argb) ASSERT_EQ(pixel, 0xFF445566u) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Codes, ControlBytes,
                         ::testing::Values(ControlCase{"tab from 1", {1, 1}, "\t", {1, 9}},
                                           ControlCase{"tab from 9 leaves the row", {1, 9}, "\t", {2, 1}},
                                           ControlCase{"tab from 3", {2, 3}, "\t", {2, 9}},
                                           ControlCase{"line feed", {1, 4}, "\n", {2, 1}},
                                           ControlCase{"carriage return", {2, 4}, "\r", {3, 1}},
                                           ControlCase{"home", {3, 4}, "\x0b", {1, 1}},
                                           ControlCase{"right", {2, 4}, "\x1c", {2, 5}},
                                           ControlCase{"right at the edge", {2, 10}, "\x1c", {2, 10}},
                                           ControlCase{"left", {2, 4}, "\x1d", {2, 3}},
                                           ControlCase{"left at column 1", {2, 1}, "\x1d", {2, 1}},
                                           ControlCase{"up", {2, 4}, "\x1e", {1, 4}},
                                           ControlCase{"up at row 1", {1, 4}, "\x1e", {1, 4}},
                                           ControlCase{"down", {2, 4}, "\x1f", {3, 4}},
                                           ControlCase{"down stays in the print area", {3, 4}, "\x1f", {3, 4}},
                                           ControlCase{"bell", {2, 4}, "\x07", {2, 4}}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST_F(TextTest, FormFeedClearsToTheBackgroundAndHomes) {
    const ImageHandle s = SmallScreen();
    ClearImage(0xFF445566u);
    SetTextCursor(3, 3);
    PrintText("\x0c", false);
    // Clears to the current background, Bg here, rather than to the colour filled before.
    for (uint32_t pixel : ImageOf(s).argb) ASSERT_EQ(pixel, Bg);
    EXPECT_EQ(CursorOf(s).row, 1);
    EXPECT_EQ(CursorOf(s).col, 1);
}

TEST_F(TextTest, OtherLowBytesAreGlyphs) {
    const ImageHandle s = SmallScreen();
    // Bytes 1, 8 and 27 have no action, so they are drawn from the font.
    PrintText(std::string("\x01\x08\x1b", 3), false);
    EXPECT_TRUE(CellShows(s, 0, 0, 1));
    EXPECT_TRUE(CellShows(s, 8, 0, 8));
    EXPECT_TRUE(CellShows(s, 16, 0, 27));
}

TEST_F(TextTest, ColoursGoThroughThePixelRule) {
    const ImageHandle s = SmallScreen();
    ClearImage(0xFF102030u);
    SetColors(0x80204060u, 0x00FFFFFFu);
    PrintText("A", false);
    const auto& font = screen::BuiltInFont();
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool set = font['A' * 16 + r] & (0x80 >> c);
            // Alpha 128 blends: red 32×128/255 + 16×127/255 ≈ 24.03 gives 0x18, likewise 0x30 and
            // 0x48; the alpha-0 background leaves 0xFF102030.
            EXPECT_EQ(Argb(s, c, r), set ? 0xFF183048u : 0xFF102030u);
        }
}

TEST_F(TextTest, PrintTextAtDrawsControlBytesClipsAndLeavesTheCursor) {
    const ImageHandle s = MakeScreen(20, 20, 32);
    SetTextCursor(1, 2);
    const std::string text("\x0a\x07Q", 3);
    // Pixel coordinates: the first cell is cut at the left edge, and line feed and bell are drawn
    // as glyphs, not acted on.
    PrintTextAt(-4, 10, text);
    EXPECT_TRUE(CellShows(s, -4, 10, 10));
    EXPECT_TRUE(CellShows(s, 4, 10, 7));
    EXPECT_TRUE(CellShows(s, 12, 10, 'Q'));
    // The pixel just above the cells stays untouched.
    EXPECT_EQ(Argb(s, 0, 9), 0u);
    EXPECT_EQ(CursorOf(s).row, 1);
    EXPECT_EQ(CursorOf(s).col, 2);
    PrintTextAt(100, -100, "far away");
    PrintTextAt(0, 0, "");
    EXPECT_TRUE(reports.empty());
}

TEST_F(TextTest, PrintTextAtOnPaletteWritesIndices) {
    const ImageHandle s = MakeScreen(8, 16, 256);
    // 300 & 255 is 44, the index the set bits receive.
    SetColors(300 & 255, 9);
    PrintTextAt(0, 0, "#");
    const auto& font = screen::BuiltInFont();
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 8; ++c) EXPECT_EQ(Index(s, c, r), (font['#' * 16 + r] & (0x80 >> c)) ? 44 : 9);
}

struct CursorCase {
    int32_t row, col;
    bool valid;
};

TEST_F(TextTest, SetTextCursorAcceptsOnlyWholeCells) {
    // 83/8 and 70/16 leave partial cells, which do not count.
    MakeScreen(83, 70, 32);  // 10 columns, 4 rows
    for (CursorCase c : {CursorCase{1, 1, true},
                         {4, 10, true},
                         {0, 1, false},
                         {5, 1, false},
                         {1, 0, false},
                         {1, 11, false},
                         {-3, -3, false}}) {
        SetTextCursor(c.row, c.col);
        EXPECT_EQ(TakeErrors().size(), c.valid ? 0u : 1u) << c.row << "," << c.col;
    }
}

TEST_F(TextTest, SetColorsLimitsPaletteImagesTo255) {
    const ImageHandle palette = MakeScreen(8, 16, 256);
    SetColors(255, 0);
    // A value above 255 either way raises error 5 and keeps the previous colours, 255 and 0.
    SetColors(256, 1);
    SetColors(3, 256);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(ImageOf(palette).foreground, 255u);
    EXPECT_EQ(ImageOf(palette).background, 0u);
    const ImageHandle argb = MakeScreen(8, 16, 32);
    // With one argument the background becomes opaque black.
    SetColors(0x12345678u);
    EXPECT_EQ(ImageOf(argb).foreground, 0x12345678u);
    EXPECT_EQ(ImageOf(argb).background, 0xFF000000u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TextTest, TextScreenHoldsCharacterCodes) {
    const ImageHandle s = MakeScreen(10, 3, 0);
    PrintText("Text modes unsupported!", true);
    EXPECT_TRUE(reports.empty());
    const screen::Image& image = ImageOf(s);
    // 23 bytes over 10 columns: the print area (rows 1 and 2) scrolled twice.
    EXPECT_EQ(std::string(image.indices.begin(), image.indices.begin() + 10), "ed!       ");
    EXPECT_EQ(CursorOf(s).row, 2);
    SetTextCursor(3, 10);
    // With cells counted from 1 in a 10-wide row, column 9 of row 3 is index 2×10+8 = 28, so 'y'
    // lands at 29.
    PrintTextAt(9, 3, "xyz");
    EXPECT_EQ(image.indices[29], 'y');
}

// A text screen holds codes, not pixels: a glyph cell drawn on one (as the
// error dialog might) leaves its cells as they are, on either path.
TEST_F(TextTest, GlyphCellOnATextScreenChangesNothing) {
    for (const bool fast : {true, false}) {
        screen::SetFastPaths(fast);
        const ImageHandle s = NewImage(12, 4, 0);
        screen::Image& image = ImageOf(s);
        const std::vector<uint8_t> before = image.indices;
        screen::DrawGlyphCell(image, 0, 0, 'A', 0xFFFFFFFFu, 0xFF000000u);
        screen::DrawGlyphCell(image, 8, 1, 'B', 15, 0);
        EXPECT_EQ(image.indices, before) << (fast ? "fast" : "plain");
        // A text image keeps no 32-bit pixels at all.
        EXPECT_TRUE(image.argb.empty());
    }
}

// Glyph cells through the fast paths against the plain per-pixel rule.
TEST_F(TextTest, GlyphFastPathsEqualThePlainRule) {
    Lcg random{777};
    const uint32_t alphas[] = {0, 255, 255, 128, 127, 1, 200};
    for (int round = 0; round < 300; ++round) {
        // Two rounds in three use 32-bit images, the rest palette ones.
        const int mode = random.Next() % 3 ? 32 : 256;
        const int32_t w = random.Range(1, 40), h = random.Range(1, 40);
        const ImageHandle fast = MakeScreen(w, h, mode);
        for (auto& v : ImageOf(fast).argb) v = random.Next();
        for (auto& v : ImageOf(fast).indices) v = static_cast<uint8_t>(random.Next());
        const ImageHandle plain = NewImage(w, h, mode);
        ImageOf(plain).argb = ImageOf(fast).argb;
        ImageOf(plain).indices = ImageOf(fast).indices;
        const uint32_t fg = alphas[random.Next() % 7] << 24 | (random.Next() & 0xFFFFFF);
        const uint32_t bg = alphas[random.Next() % 7] << 24 | (random.Next() & 0xFFFFFF);
        // Positions run past every edge, so cells are clipped on all sides.
        const int32_t x = random.Range(-12, 44), y = random.Range(-20, 44);
        std::string text;
        // Random bytes include control codes, which PrintTextAt draws as glyphs.
        for (int i = random.Range(1, 6); i > 0; --i) text += static_cast<char>(random.Next());
        for (const ImageHandle target : {fast, plain}) {
            screen::SetFastPaths(target == fast);
            // SetColors and PrintTextAt act on the selected screen, so each target is selected in
            // turn.
            SelectScreen(target);
            // Palette colours are masked to 0–255, since SetColors refuses larger values there.
            SetColors(mode == 32 ? fg : fg & 255, mode == 32 ? bg : bg & 255);
            PrintTextAt(x, y, text);
        }
        ASSERT_EQ(ImageOf(fast).argb, ImageOf(plain).argb) << "round " << round;
        ASSERT_EQ(ImageOf(fast).indices, ImageOf(plain).indices) << "round " << round;
    }
    EXPECT_TRUE(reports.empty());
}

}  // namespace
