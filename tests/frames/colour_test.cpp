// The HSV colour turns behind the two walker sets, and nearest-neighbour
// scaling of the drawn warrior.
#include "frames_art.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using frames::Rgb8;

// One turn: the input colour, the degrees added to its hue, the factor applied to its saturation,
// and the expected result.
struct TurnCase {
    Rgb8 in;
    double hue, saturation;
    Rgb8 out;
};

// Worked by hand in HSV: chroma C = V*S, X = C*(1 - |(H/60 mod 2) - 1|),
// m = V - C, channels (.. + m) * 255 rounded half to even.
const TurnCase turnCases[] = {
    {{255, 0, 0}, 30, 1.0, {255, 128, 0}},        // X = .5: 127.5 rounds to 128
    {{255, 0, 255}, 30, 1.0, {255, 0, 128}},      // 300 -> 330
    {{255, 0, 255}, 90, 1.0, {255, 128, 0}},      // 300 -> 390 wraps to 30
    {{0, 255, 0}, 30, 1.0, {0, 255, 128}},        // 120 -> 150
    {{255, 0, 0}, 152, 0.48, {133, 255, 198}},    // C .48, X .256, m .52
    {{0, 0, 255}, 152, 0.48, {255, 198, 133}},    // 240 -> 392 wraps to 32
    {{255, 0, 255}, 152, 0.48, {190, 255, 133}},  // 300 -> 452 wraps to 92
    {{128, 128, 128}, 30, 1.0, {128, 128, 128}},  // greys have no hue
    {{128, 128, 128}, 152, 0.48, {128, 128, 128}},
    {{0, 0, 0}, 152, 0.48, {0, 0, 0}},
    {{255, 255, 255}, 152, 0.48, {255, 255, 255}},
    {{255, 0, 0}, 0, 0.0, {255, 255, 255}},      // saturation gone: V stays
    {{200, 100, 50}, 360, 1.0, {200, 100, 50}},  // a whole turn
};

TEST(ColourTurn, HandWorkedCases) {
    for (const TurnCase& c : turnCases) {
        const Rgb8 got = frames::TurnColour(c.in, c.hue, c.saturation);
        EXPECT_EQ(got, c.out) << "in " << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b) << " hue "
                              << c.hue << " sat x" << c.saturation << " gave " << int(got.r) << "," << int(got.g)
                              << "," << int(got.b);
    }
}

// RgbToHsv gives the hue in degrees and the saturation and value from 0 to 1. For {102, 51, 51}, V
// = 102 / 255 = 0.4 and S = (102 - 51) / 102 = 0.5. For {255, 128, 0} the hue is 60 * 128 / 255,
// about 30.1. Black gives 0 for all three.
TEST(ColourTurn, HsvOfPrimariesAndMixes) {
    struct Case {
        Rgb8 in;
        double h, s, v;
    };
    const Case cases[] = {
        {{255, 0, 0}, 0, 1, 1},
        {{0, 255, 0}, 120, 1, 1},
        {{0, 0, 255}, 240, 1, 1},
        {{255, 0, 255}, 300, 1, 1},
        {{255, 255, 0}, 60, 1, 1},
        {{0, 0, 0}, 0, 0, 0},
        {{255, 128, 0}, 60.0 * 128 / 255, 1, 1},
        {{102, 51, 51}, 0, 0.5, 0.4},
        {{255, 0, 128}, 360 - 60.0 * 128 / 255, 1, 1},
    };
    for (const Case& c : cases) {
        const frames::Hsv hsv = frames::RgbToHsv(c.in);
        EXPECT_NEAR(hsv.h, c.h, 1e-9) << int(c.in.r) << "," << int(c.in.g) << "," << int(c.in.b);
        EXPECT_NEAR(hsv.s, c.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.v, 1e-9);
    }
}

// Channels take the values 0, 15, ..., 255, which is 18 values each and 5832 colours. Each colour
// must survive RGB to HSV and back exactly, and a turn by 0 degrees that keeps saturation must
// leave it unchanged.
TEST(ColourTurn, RoundTripKeepsEveryColourOfAGrid) {
    for (int r = 0; r <= 255; r += 15)
        for (int g = 0; g <= 255; g += 15)
            for (int b = 0; b <= 255; b += 15) {
                const Rgb8 c{uint8_t(r), uint8_t(g), uint8_t(b)};
                ASSERT_EQ(frames::HsvToRgb(frames::RgbToHsv(c)), c) << r << "," << g << "," << b;
                ASSERT_EQ(frames::TurnColour(c, 0, 1.0), c);
            }
}

// Only exact halves go to the even neighbour, so 126.5 gives 126 and 127.5 gives 128; 132.6 rounds
// normally to 133.
TEST(ColourTurn, RoundsHalfToEven) {
    EXPECT_EQ(frames::RoundHalfEven(127.5), 128);
    EXPECT_EQ(frames::RoundHalfEven(126.5), 126);
    EXPECT_EQ(frames::RoundHalfEven(0.5), 0);
    EXPECT_EQ(frames::RoundHalfEven(254.5), 254);
    EXPECT_EQ(frames::RoundHalfEven(132.6), 133);
}

// Turning a palette changes only its entries, each as TurnColour would; the pixel indices and the
// transparent index stay.
TEST(ColourTurn, TurnPaletteTurnsEveryEntryAndKeepsPixels) {
    const frames::IndexedImage base = frames::DrawWarrior(0);
    const frames::IndexedImage turned = frames::TurnPalette(base, 152, 0.48);
    EXPECT_EQ(turned.pixels, base.pixels);
    EXPECT_EQ(turned.transparent, base.transparent);
    ASSERT_EQ(turned.palette.size(), base.palette.size());
    for (size_t i = 0; i < base.palette.size(); ++i)
        EXPECT_EQ(turned.palette[i], frames::TurnColour(base.palette[i], 152, 0.48)) << "entry " << i;
}

TEST(ScaleNearest, EveryPixelBecomesABlockOfThree) {
    const frames::IndexedImage small = frames::DrawWarrior(3);
    // Pixel (x, y) of the scaled image must equal pixel (x / 3, y / 3) of the original; for
    // example, (7, 4) comes from (2, 1).
    const frames::IndexedImage big = frames::ScaleNearest(small, 3);
    ASSERT_EQ(big.width, small.width * 3);
    ASSERT_EQ(big.height, small.height * 3);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x)
            ASSERT_EQ(big.pixels[size_t(y) * big.width + x], small.pixels[size_t(y / 3) * small.width + x / 3])
                << x << "," << y;
}

}  // namespace
