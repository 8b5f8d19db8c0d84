// Start-up phases run in-process: BasePath, the glyph-strip images and the
// palette read back through the palette ports.
#include "app/program.h"
#include "fonts/fonts.h"
#include "screen/testing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

// Runs SetBasePath with `dir` as the current directory, then goes back.
std::string BasePathIn(const fs::path& dir) {
    // The working directory is process-wide and later tests run in the same process, so it is put
    // back after SetBasePath has read it.
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    SetBasePath();
    fs::current_path(before);
    return BasePath;
}

TEST(SetBasePath, AppendsTheSeparatorOnlyWhenMissing) {
    const fs::path temp = fs::canonical(testing::TempDir());
    const fs::path nested = temp / "brevolandis base path";
    fs::create_directories(nested);
    struct Case {
        fs::path dir;
        std::string expected;
    };
    // Three directories: a nested one with a space in its name, the temporary directory and the
    // root. Only the root already ends in '/', so it alone is expected unchanged.
    for (const Case& c : {Case{nested, nested.string() + "/"}, Case{temp, temp.string() + "/"}, Case{"/", "/"}}) {
        SCOPED_TRACE(c.dir.string());
        // A leftover value first, so a pass shows that SetBasePath replaces BasePath rather than
        // keeping or extending an earlier value.
        BasePath = "left over";
        EXPECT_EQ(BasePathIn(c.dir), c.expected);
    }
    // Removes only the empty nested directory the test created.
    fs::remove(nested);
}

TEST(SetBasePath, CurrentDirectoryHasNoTrailingSeparatorExceptAtTheRoot) {
    // What SetBasePath relies on from the screen layer.
    const fs::path before = fs::current_path();
    fs::current_path(testing::TempDir());
    // A non-root directory comes back without a trailing '/', while the root is "/" itself. That
    // is why SetBasePath appends the separator only when it is missing.
    EXPECT_NE(CurrentDirectory().back(), '/');
    fs::current_path("/");
    EXPECT_EQ(CurrentDirectory(), "/");
    fs::current_path(before);
}

TEST(CreateGlyphStripImages, TwentyFiveDistinctPaletteStrips) {
    GlyphStrips.fill(12345);  // every entry is given anew, 21 included
    CreateGlyphStripImages();
    // These entries are reset to 0 rather than given a strip.
    for (int f : {0, 1, 21}) EXPECT_EQ(GlyphStrips[f], 0) << "entry " << f;
    std::set<ImageHandle> seen;
    for (int f = FirstFont16; f <= LastFont32; ++f) {
        // Numbers between the two font ranges are skipped, so the 25 handles counted below come
        // from the 16-pixel and 32-pixel ranges together.
        if (f > LastFont16 && f < FirstFont32) continue;
        SCOPED_TRACE("font " + std::to_string(f));
        const ImageHandle h = GlyphStrips[f];
        // The handle of each created strip is expected to be below -1.
        EXPECT_LT(h, -1);
        EXPECT_TRUE(seen.insert(h).second) << "handle used twice";
        EXPECT_EQ(PixelSize(h), 1);
        // Every strip is 2048 pixels wide with one byte per pixel; its height is 16 or 32 rows,
        // depending on the range its font number falls in.
        EXPECT_EQ(ImageWidth(h), 2048);
        EXPECT_EQ(ImageHeight(h), f <= LastFont16 ? 16 : 32);
    }
    EXPECT_EQ(seen.size(), 25u);
}

// ---- Palette capture --------------------------------------------------------------

struct Entry {
    int index, red, green, blue;
};

void CaptureFrom(ImageHandle image) {
    // Cleared so every value checked afterwards comes from this capture alone.
    PaletteRgb = {};
    SelectScreen(image);
    // The ports' earlier read position must not matter.
    SetDacReadIndex(77);
    ReadDacComponent();
    CapturePalette();
}

TEST(CapturePalette, DefaultPaletteAsSixBitValuesTimesFour) {
    CaptureFrom(NewImage(2048, 16, PaletteMode));
    std::vector<Entry> table = {{0, 0, 0, 0},      {1, 0, 0, 168},      {6, 168, 84, 0}, {7, 168, 168, 168},
                                {9, 84, 84, 252},  {15, 252, 252, 252}, {32, 0, 0, 252}, {46, 124, 252, 0},
                                {51, 0, 252, 188}, {247, 44, 48, 64}};
    const int greys[] = {0, 20, 32, 44, 56, 68, 80, 96, 112, 128, 144, 160, 180, 200, 224, 252};
    // Indices 16 to 31 form a grey ramp in which all three components are equal.
    for (int i = 0; i < 16; ++i) table.push_back({16 + i, greys[i], greys[i], greys[i]});
    for (int i = 248; i <= 255; ++i) table.push_back({i, 0, 0, 0});
    for (const Entry& e : table) {
        SCOPED_TRACE("index " + std::to_string(e.index));
        EXPECT_EQ(PaletteRgb[1][e.index], e.red);
        EXPECT_EQ(PaletteRgb[2][e.index], e.green);
        EXPECT_EQ(PaletteRgb[3][e.index], e.blue);
    }
    // Every entry is the 8-bit component v as 4 x (v \ 4): 170 reads 168, 85 reads 84, 255 reads 252.
    const auto& palette = screen::DefaultPalette();
    for (int i = 0; i <= 255; ++i) {
        for (int c = 1; c <= 3; ++c) {
            // Takes component c out of 0xAARRGGBB: c = 1 shifts by 16 (red), c = 2 by 8 (green), c
            // = 3 by 0 (blue).
            const int v = (palette[i] >> (8 * (3 - c))) & 255;
            EXPECT_EQ(PaletteRgb[c][i], 4 * (v / 4)) << "index " << i << " component " << c;
            EXPECT_EQ(PaletteRgb[c][i] % 4, 0);
            EXPECT_LE(PaletteRgb[c][i], 252);
        }
    }
    EXPECT_EQ(PaletteRgb[0], (std::array<int32_t, 256>{})) << "row 0 is not a component";
}

TEST(CapturePalette, MultiplesOfFourReadBackUnchanged) {
    const ImageHandle image = NewImage(8, 8, PaletteMode);
    screen::Image* img = screen::FindImage(image);
    ASSERT_NE(img, nullptr);
    for (uint32_t i = 0; i < 256; ++i)
        img->palette[i] = 0xFF000000u | ((i * 4) & 252) << 16 | ((252 - i) & 252) << 8 | ((i * 12) & 252);
    CaptureFrom(image);
    for (uint32_t i = 0; i < 256; ++i) {
        // Values that are already multiples of four survive the capture exactly.
        EXPECT_EQ(PaletteRgb[1][i], static_cast<int32_t>((i * 4) & 252)) << i;
        EXPECT_EQ(PaletteRgb[2][i], static_cast<int32_t>((252 - i) & 252)) << i;
        EXPECT_EQ(PaletteRgb[3][i], static_cast<int32_t>((i * 12) & 252)) << i;
    }
}

TEST(CapturePalette, ImageWithoutPaletteReadsZero) {
    CaptureFrom(NewImage(8, 8, PaletteMode));
    // An Argb32 image has no palette to read, so every component row is expected to read zero.
    CaptureFrom(NewImage(8, 8, Argb32Mode));
    for (int c = 1; c <= 3; ++c)
        for (int i = 0; i <= 255; ++i) EXPECT_EQ(PaletteRgb[c][i], 0);
}

}  // namespace
