// The standard VGA default 256-colour palette, built from its structure.
#include "screen/internal.h"

namespace screen {
namespace {

// 6-bit DAC value to 8 bits: round(v x 255 / 63); v x 255 / 63 is never a half.
constexpr uint32_t Expand6(uint32_t v) { return (v * 255 * 2 + 63) / 126; }

constexpr uint32_t Entry(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | Expand6(r) << 16 | Expand6(g) << 8 | Expand6(b);
}

constexpr std::array<uint32_t, 256> BuildDefaultPalette() {
    std::array<uint32_t, 256> palette{};
    // The 16 EGA colours: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright;
    // colour 6 has half green (brown).
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t low = (i & 8) ? 21 : 0;
        const uint32_t high = low + 42;
        uint32_t r = (i & 4) ? high : low, g = (i & 2) ? high : low, b = (i & 1) ? high : low;
        if (i == 6) g = 21;
        palette[i] = Entry(r, g, b);
    }
    constexpr uint32_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (uint32_t i = 0; i < 16; ++i) palette[16 + i] = Entry(greys[i], greys[i], greys[i]);
    // Hue wheel: three intensities x three saturations, each a set of five
    // levels from the lowest to the highest component, walked through 24 hues
    // from blue over magenta, red, yellow and green to cyan and back.
    constexpr uint32_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // Level index of red, green and blue for each hue.
    constexpr uint8_t hues[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    for (uint32_t set = 0; set < 9; ++set)
        for (uint32_t hue = 0; hue < 24; ++hue)
            palette[32 + set * 24 + hue] =
                Entry(levels[set][hues[hue][0]], levels[set][hues[hue][1]], levels[set][hues[hue][2]]);
    for (uint32_t i = 248; i < 256; ++i) palette[i] = 0xFF000000u;
    return palette;
}

constexpr std::array<uint32_t, 256> defaultPalette = BuildDefaultPalette();

}  // namespace

const std::array<uint32_t, 256>& DefaultPalette() { return defaultPalette; }

}  // namespace screen
