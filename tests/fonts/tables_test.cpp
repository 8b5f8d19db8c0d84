// Font tables: reading GlyphData into Fonts8x16 and row doubling into Fonts8x32.
#include "fonts/glyph_data.h"
#include "support.h"

#include <array>

using namespace fonttest;

namespace {

// Each test starts from reset font tables and freshly created glyph strips, because the builds
// write into shared tables and strips.
class FontTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFontState();
        CreateGlyphStrips();
    }
};

// The real data's prefixes: "&h" in the blocks of fonts 3, 7, 8, 9, 12, 13, 14 and 15.
std::string PrefixOfBlock(int32_t k) {
    // Item k lies in block k / 4096, and block b holds font b + 2. For example, item 4096 is in
    // block 1, font 3, and gets "&h", while item 8192 is in font 4 and gets "&H".
    switch (2 + k / 4096) {
    case 3:
    case 7:
    case 8:
    case 9:
    case 12:
    case 13:
    case 14:
    case 15: return "&h";
    default: return "&H";
    }
}

// Item k goes to font index k / 4096, row k % 16 and code (k / 16) % 256, so a glyph's 16 rows are
// consecutive items. Item 4095 is font 2, row 15, code 255, and item 77823, the last of 19 blocks,
// is font 20, row 15, code 255.
TEST_F(FontTablesTest, EveryItemLandsInItsFontRowAndCode) {
    // Each item's value is its own index mod 256, so a misplaced item shows.
    screen::SetDataText(MakeGlyphText([](int32_t k) { return k % 256; }, PrefixOfBlock));
    BuildFonts8x16();

    struct Case {
        int32_t item, font, row, code;
    };
    for (const Case& c : std::vector<Case>{
             {0, 2, 0, 0}, {16, 2, 0, 1}, {4095, 2, 15, 255}, {4096, 3, 0, 0}, {77823, 20, 15, 255}}) {
        // Font numbers start at 2, so font f is table f - 2.
        EXPECT_EQ(Fonts8x16[c.font - 2][c.row][c.code], c.item % 256) << "item " << c.item;
    }
    // And all of them, fonts 10, 11 and 16 included.
    for (int32_t k = 0; k < 19 * 4096; ++k) {
        ASSERT_EQ(Fonts8x16[k / 4096][k % 16][(k / 16) % 256], k % 256) << "item " << k;
    }
    // Strips are rendered font after font, so the last one stays the screen.
    EXPECT_EQ(screen::ScreenHandle(), GlyphStrips[20]);
    // Building the 8x16 fonts leaves the captured font and every 8x32 table at zero.
    EXPECT_EQ(CapturedFont, FontTable16{});
    EXPECT_EQ(Fonts8x32, (std::array<FontTable32, 6>{}));
}

class GlyphPrefixTest : public FontTablesTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GlyphPrefixTest, GivesTheRowBytesOfTheText) {
    const std::array<uint8_t, 16> glyph1 = {0x00, 0x00, 0x3C, 0x42, 0x81, 0xE7, 0xA5, 0x99,
                                            0x81, 0x99, 0x42, 0x3C, 0x00, 0x00, 0x00, 0x00};
    const std::string prefix = GetParam();
    // Items 16 to 31 are rows 0 to 15 of code 1, and items 0 to 15 stay zero. Only those first 32
    // items take the parameter's prefix, so either case of the hex prefix must give the same
    // bytes.
    screen::SetDataText(MakeGlyphText([&](int32_t k) { return k >= 16 && k < 32 ? glyph1[k - 16] : 0; },
                                      [&](int32_t k) { return k < 32 ? prefix : std::string("&H"); }));
    BuildFonts8x16();
    for (int32_t r = 0; r < 16; ++r) {
        EXPECT_EQ(Fonts8x16[0][r][0], 0) << "row " << r;
        EXPECT_EQ(Fonts8x16[0][r][1], glyph1[r]) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrefixes, GlyphPrefixTest, ::testing::Values("&H", "&h"));

TEST_F(FontTablesTest, BadDataRaisesTheScreenLayersErrors) {
    struct Case {
        std::string text;
        int32_t firstError;
    };
    // With the per-block prefixes, every item reads as 0x11 unless it is damaged below.
    std::string tooShort = MakeGlyphText([](int32_t) { return 0x11; }, PrefixOfBlock);
    // Dropping the last five characters leaves the text short of its final item.
    tooShort.resize(tooShort.size() - 5);
    // Replaces the first item's text, taken as its first five characters, with 0x12C, which is 300
    // and does not fit in a byte.
    std::string tooLarge = "&H12C," + MakeGlyphText([](int32_t) { return 0x11; }, PrefixOfBlock).substr(5);
    for (const Case& c : {Case{tooShort, 4}, Case{tooLarge, 5}}) {
        // Each case rebuilds, so the tables and strips are reset first.
        ResetFontState();
        CreateGlyphStrips();
        ErrorRecorder errors{UnexpectedError};
        screen::SetDataText(c.text);
        BuildFonts8x16();
        // Exactly one error per case: damage at one end leaves every other item readable.
        ASSERT_EQ(errors.numbers.size(), 1u);
        EXPECT_EQ(errors.numbers[0], c.firstError);
        // Item 4096 lies far from both damaged ends, so its value shows the build kept reading.
        EXPECT_EQ(Fonts8x16[1][0][0], 0x11);  // the rest is read as usual
    }
}

TEST_F(FontTablesTest, DoublesEveryRowOfItsSourceFont) {
    // Glyph 65 of font 9 as the system carries it, and its doubled form in font 22.
    const std::array<uint8_t, 16> a9 = {0x00, 0x00, 0x10, 0x10, 0x28, 0x28, 0x28, 0x44,
                                        0x44, 0x7C, 0x82, 0x82, 0x82, 0x00, 0x00, 0x00};
    const std::array<uint8_t, 32> a22 = {0x00, 0x00, 0x00, 0x00, 0x10, 0x10, 0x10, 0x10, 0x28, 0x28, 0x28,
                                         0x28, 0x28, 0x28, 0x44, 0x44, 0x44, 0x44, 0x7C, 0x7C, 0x82, 0x82,
                                         0x82, 0x82, 0x82, 0x82, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    // Every 8x16 font a distinct pattern, so a wrong source shows.
    for (int32_t f = 2; f <= 20; ++f)
        for (int32_t r = 0; r < 16; ++r)
            for (int32_t n = 0; n < 256; ++n) Fonts8x16[f - 2][r][n] = (f * 37 + n * 7 + r) & 255;
    // Code 65 of font 9 gets the known rows in place of the pattern, so font 22 can be checked
    // against the known doubled form.
    for (int32_t r = 0; r < 16; ++r) Fonts8x16[9 - 2][r][65] = a9[r];
    // A copy, used to show that the doubling only reads the 8x16 tables.
    const auto sources = Fonts8x16;

    BuildFonts8x32();

    for (int32_t r = 0; r < 32; ++r) EXPECT_EQ(Fonts8x32[0][r][65], a22[r]) << "row " << r;
    struct Pair {
        int32_t font, source;
    };
    // Row r of each 32-row font is row r / 2 of its source, so rows 6 and 7 of font 22 both hold
    // row 3 of font 9.
    for (const Pair p : {Pair{22, 9}, {23, 6}, {24, 8}, {25, 18}, {26, 19}, {27, 20}}) {
        for (int32_t r = 0; r < 32; ++r)
            for (int32_t n = 0; n < 256; ++n)
                ASSERT_EQ(Fonts8x32[p.font - 22][r][n], Fonts8x16[p.source - 2][r / 2][n])
                    << "font " << p.font << " row " << r << " code " << n;
    }
    EXPECT_EQ(Fonts8x16, sources);
    // The strips are made font by font, and the last one, font 27, stays selected.
    EXPECT_EQ(screen::ScreenHandle(), GlyphStrips[27]);
}

TEST_F(FontTablesTest, TheCarriedGlyphDataMeetsItsProperties) {
    ErrorRecorder errors{UnexpectedError};
    screen::SetDataText(GlyphData());
    BuildFonts8x16();
    BuildPaletteStrip();
    BuildFonts8x32();
    EXPECT_TRUE(errors.numbers.empty());
    // A read after the builds returns 0 and records error 4, the only error expected. This shows
    // the three builds together consumed every item and left none.
    EXPECT_EQ(ReadDataNumber(), 0);  // every item has been read
    ASSERT_EQ(errors.numbers, std::vector<int32_t>{4});

    const std::array<uint8_t, 16> glyph1 = {0x00, 0x00, 0x3C, 0x42, 0x81, 0xE7, 0xA5, 0x99,
                                            0x81, 0x99, 0x42, 0x3C, 0x00, 0x00, 0x00, 0x00};
    for (int32_t r = 0; r < 16; ++r) {
        EXPECT_EQ(Fonts8x16[0][r][186], 0x66) << "row " << r;
        EXPECT_EQ(Fonts8x16[0][r][1], glyph1[r]) << "row " << r;
    }
    // Codes 0, 32 and 255 must be blank in every font of both sizes.
    for (int32_t code : {0, 32, 255}) {
        for (int32_t f = 0; f < 19; ++f)
            for (int32_t r = 0; r < 16; ++r) EXPECT_EQ(Fonts8x16[f][r][code], 0) << f + 2 << "/" << code;
        for (int32_t f = 0; f < 6; ++f)
            for (int32_t r = 0; r < 32; ++r) EXPECT_EQ(Fonts8x32[f][r][code], 0) << f + 22 << "/" << code;
    }
    EXPECT_EQ(CapturedFont, FontTable16{});
}

}  // namespace
