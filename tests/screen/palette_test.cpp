// The DefaultPalette, colour lookup (Rgb, Rgba), the palette ports and
// PaletteColor.
#include "support.h"

namespace {

// One palette entry as its index and its three 6-bit components.
struct EntryCase {
    int index;
    uint32_t red, green, blue;  // 6-bit DAC values
};

// Entries named in the program's description of the palette, as 6-bit values.
const EntryCase listedEntries[] = {
    {0, 0, 0, 0},     {1, 0, 0, 42},     {6, 42, 21, 0},    {7, 42, 42, 42},  {9, 21, 21, 63},  {15, 63, 63, 63},
    {16, 0, 0, 0},    {17, 5, 5, 5},     {18, 8, 8, 8},     {19, 11, 11, 11}, {20, 14, 14, 14}, {21, 17, 17, 17},
    {22, 20, 20, 20}, {23, 24, 24, 24},  {24, 28, 28, 28},  {25, 32, 32, 32}, {26, 36, 36, 36}, {27, 40, 40, 40},
    {28, 45, 45, 45}, {29, 50, 50, 50},  {30, 56, 56, 56},  {31, 63, 63, 63}, {32, 0, 0, 63},   {46, 31, 63, 0},
    {51, 0, 63, 47},  {128, 14, 14, 28}, {247, 11, 12, 16}, {248, 0, 0, 0},   {249, 0, 0, 0},   {250, 0, 0, 0},
    {251, 0, 0, 0},   {252, 0, 0, 0},    {253, 0, 0, 0},    {254, 0, 0, 0},   {255, 0, 0, 0},
};

// Scales a 6-bit component to 8 bits as the nearest integer to six x 255 / 63. Adding 63 before
// dividing by 126 rounds half up: 42 gives 21483 / 126 = 170, and 31 gives 15873 / 126 = 125,
// where the exact value is 125.48.
uint32_t Eight(uint32_t six) { return (six * 255 * 2 + 63) / 126; }

TEST(DefaultPalette, ListedEntriesAsEightBitComponents) {
    const auto& palette = screen::DefaultPalette();
    // Each expected value is opaque, with red, green and blue packed from the high byte down, so
    // entries 248..255 are expected to be opaque black.
    for (const EntryCase& e : listedEntries)
        EXPECT_EQ(palette[size_t(e.index)], 0xFF000000u | Eight(e.red) << 16 | Eight(e.green) << 8 | Eight(e.blue))
            << "index " << e.index;
}

TEST(DefaultPalette, KnownEightBitValues) {
    const auto& palette = screen::DefaultPalette();
    EXPECT_EQ(palette[1], 0xFF0000AAu);    // 42 -> 170
    EXPECT_EQ(palette[6], 0xFFAA5500u);    // 21 -> 85
    EXPECT_EQ(palette[15], 0xFFFFFFFFu);   // 63 -> 255
    EXPECT_EQ(palette[46], 0xFF7DFF00u);   // 31 -> 125
    EXPECT_EQ(palette[51], 0xFF00FFBEu);   // 47 -> 190
    // Entry 128 is (14, 14, 28) in 6 bits. Eight gives (7203 / 126, 14343 / 126), which is (57,
    // 113).
    EXPECT_EQ(palette[128], 0xFF393971u);  // 57, 57, 113
    // Every one of the 256 entries has alpha 255, not only the listed ones.
    for (uint32_t entry : palette) EXPECT_EQ(entry >> 24, 255u);
}

class PalettePorts : public ScreenTest {};

// Read back through the ports, times 4: the program's PaletteRgb.
TEST_F(PalettePorts, ReadBackGivesSixBitValues) {
    MakeScreen(8, 8, 256);
    for (const EntryCase& e : listedEntries) {
        // Each listed 8-bit value reads back as its 6-bit source: 170 reads as 42 and 125 reads as
        // 31.
        SetDacReadIndex(e.index);
        EXPECT_EQ(ReadDacComponent(), int32_t(e.red)) << e.index;
        EXPECT_EQ(ReadDacComponent(), int32_t(e.green)) << e.index;
        EXPECT_EQ(ReadDacComponent(), int32_t(e.blue)) << e.index;
    }
    SetDacReadIndex(1);
    // Entry 1 reads 0, 0 and 42, so the sum is 42, and 4 x 42 = 168.
    EXPECT_EQ(4 * (ReadDacComponent() + ReadDacComponent() + ReadDacComponent()), 168);
}

TEST_F(PalettePorts, MovesOnAfterBlueWrapsAndMasksTheIndex) {
    const ImageHandle image = MakeScreen(8, 8, 256);
    ImageOf(image).palette[0] = 0xFF0C1014u;  // multiples of 4 read back unchanged
    // 511 keeps only its low 8 bits, giving 255. Black entry 255 reads three zeros, and then
    // reading carries on at entry 0.
    SetDacReadIndex(255 + 256);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadDacComponent(), 0);
    EXPECT_EQ(ReadDacComponent() * 4, 0x0C);
    EXPECT_EQ(ReadDacComponent() * 4, 0x10);
    EXPECT_EQ(ReadDacComponent() * 4, 0x14);
    EXPECT_EQ(ReadDacComponent(), 0);  // entry 1: 0, 0, 42
    // Setting the index again starts the next read at red, even partway through an entry.
    SetDacReadIndex(1);                // restarts at red
    EXPECT_EQ(ReadDacComponent(), 0);
    EXPECT_EQ(ReadDacComponent(), 0);
    EXPECT_EQ(ReadDacComponent(), 42);
}

TEST_F(PalettePorts, ArgbImageHasNoPalette) {
    MakeScreen(8, 8, 32);
    SetDacReadIndex(15);
    // A 32-bit image has no palette, so every read gives 0 and reading never runs out.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadDacComponent(), 0);
}

class ColourLookup : public ScreenTest {};

struct RgbCase {
    int32_t red, green, blue;
    uint32_t index;
};

// The distance is the sum of the absolute component differences, and a strict comparison keeps the
// earliest entry. (124, 255, 1) is 2 from entry 46 (125, 255, 0). (-5, 300, 0) still picks 48, the
// same as (0, 255, 0).
TEST_F(ColourLookup, NearestPaletteIndexFirstMinimumWins) {
    MakeScreen(4, 4, 256);
    // (10,10,10) is 30 from 0, 16, 17 and 248..255 alike: the first wins.
    const RgbCase cases[] = {{10, 10, 10, 0},     {0, 0, 0, 0},      {0, 0, 170, 1},
                             {255, 255, 255, 15}, {0, 255, 0, 48},   {-5, 300, 0, 48},
                             {20, 20, 20, 17},    {124, 255, 1, 46}, {57, 57, 113, 128}};
    for (const RgbCase& c : cases) EXPECT_EQ(Rgb(c.red, c.green, c.blue), c.index) << c.red << "," << c.green;
}

TEST_F(ColourLookup, ArgbValuesAreClamped) {
    MakeScreen(4, 4, 32);
    EXPECT_EQ(Rgb(0, 0, 0), 0xFF000000u);
    // Components are clamped to 0..255, and Rgb always gives alpha 255.
    EXPECT_EQ(Rgb(-5, 300, 0x12), 0xFF00FF12u);
    EXPECT_EQ(Rgba(255, 255, 255, 0), 0x00FFFFFFu);
    // Alpha is clamped as well: 999 becomes 255 and -1 becomes 0.
    EXPECT_EQ(Rgba(1, 2, 3, 999), 0xFF010203u);
    EXPECT_EQ(Rgba(1, 2, 3, -1), 0x00010203u);
}

TEST_F(ColourLookup, RgbaOnPaletteUsesTheTransparentIndexForAlphaZero) {
    MakeScreen(4, 4, 256);
    EXPECT_EQ(Rgba(0, 0, 170, 0), 1u);  // none set: as Rgb
    SetTransparentColor(200);
    // Once a transparent colour is set, only alpha 0 returns it. Alpha 1 still takes the nearest
    // entry.
    EXPECT_EQ(Rgba(0, 0, 170, 0), 200u);
    EXPECT_EQ(Rgba(0, 0, 170, 1), 1u);
}

TEST_F(ColourLookup, PaletteColorGivesOpaqueEntriesAndRefusesArgbImages) {
    const ImageHandle palette = NewImage(2, 2, 256);
    ImageOf(palette).palette[7] = 0x00123456u;
    // The stored alpha is ignored, and the result always has alpha 255.
    EXPECT_EQ(PaletteColor(7, palette), 0xFF123456u);
    EXPECT_EQ(PaletteColor(1, palette), 0xFF0000AAu);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(PaletteColor(256, palette), 0u);
    EXPECT_EQ(PaletteColor(-1, palette), 0u);
    EXPECT_EQ(PaletteColor(0, NewImage(2, 2, 32)), 0u);
    // An index outside 0..255 and a 32-bit image each return 0 and raise error 5.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5, 5, 5}));
    EXPECT_EQ(PaletteColor(0, -1), 0u);
    // A handle that names no image raises 258 instead.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{258}));
}

}  // namespace
