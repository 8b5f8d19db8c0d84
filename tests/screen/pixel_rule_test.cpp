// The PixelWriteRule: exact results for every alpha class, and SetPixel /
// ReadPixel around it.
#include "support.h"
#include "tests/case_name.h"

namespace {

struct RuleCase {
    const char* what;
    uint32_t destination, colour, expected;
};

// Test names are built from `what` through CaseName, and the generator below reaches this function
// through PrintToString.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << CaseName(c.what); }

class PixelRuleTable : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PixelRuleTable, GivesTheExactResult) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(screen::ApplyPixelRule(c.destination, c.colour), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Alphas, PixelRuleTable,
    ::testing::Values(RuleCase{"alpha 0 writes nothing", 0x80112233u, 0x00FFFFFFu, 0x80112233u},
                      RuleCase{"alpha 255 overwrites", 0x80112233u, 0xFF445566u, 0xFF445566u},
                      RuleCase{"alpha 255 overwrites a transparent pixel", 0x00000000u, 0xFF010203u, 0xFF010203u},
                      RuleCase{"128 averages the even parts", 0xFF030507u, 0x80090B0Du, 0xFF050709u},
                      RuleCase{"128 drops both low bits", 0xFF010101u, 0x80020202u, 0xFF010101u},
                      RuleCase{"128 per channel, no carry", 0xFF0000FFu, 0x80FF0000u, 0xFF7F007Fu},
                      RuleCase{"127 averages and combines alpha", 0x00FFFFFFu, 0x7F000000u, 0x7F7F7F7Fu},
                      RuleCase{"1 onto opaque black", 0xFF000000u, 0x01FFFFFFu, 0xFF010101u},
                      RuleCase{"1 onto transparent black", 0x00000000u, 0x01FF8040u, 0x01010100u},
                      RuleCase{"254 onto opaque black", 0xFF000000u, 0xFEFFFFFFu, 0xFFFEFEFEu},
                      RuleCase{"254 onto transparent white", 0x00FFFFFFu, 0xFE000000u, 0xFE010101u},
                      // 64 x 253 / 255 = 63.498 (down), 64 x 2 / 255 = 0.502 (up).
                      RuleCase{"just below and just above a half", 0xFF000000u, 0x40FD0200u, 0xFF3F0100u},
                      // 255 x (1 - (191/255)^2) = 111.94.
                      RuleCase{"alpha of two alphas 64", 0x40000000u, 0x40FD0200u, 0x703F0100u}),
    [](const auto& info) { return ::testing::PrintToString(info.param); });

// Every channel value of every blend is the nearest integer to the exact
// rational d x (1 - a/255) + c x a/255 (never a tie: 255 is odd).
TEST(PixelRule, BlendIsNearestForEveryChannelValue) {
    for (uint32_t a = 1; a < 255; ++a) {
        // These two alphas average instead of blending; the last test covers them.
        if (a == 127 || a == 128) continue;
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t c = 0; c < 256; ++c) {
                // d sits in the blue byte of an opaque destination and c sits in the blue byte of
                // the colour.
                const uint32_t out = screen::ApplyPixelRule(0xFF000000u | d, a << 24 | c) & 255;
                const int64_t twice = 2 * (int64_t(d) * (255 - a) + int64_t(c) * a);  // 2 x 255 x exact value
                // err is 510 x (out - exact), so the bound below means out is within half of the
                // exact value.
                const int64_t err = 2 * 255 * int64_t(out) - twice;
                ASSERT_TRUE(err > -255 && err < 255) << "a=" << a << " d=" << d << " c=" << c;
            }
    }
}

TEST(PixelRule, NewAlphaIsNearestForEveryPair) {
    for (uint32_t a = 1; a < 255; ++a)
        for (uint32_t da = 0; da < 256; ++da) {
            // Only the alphas matter here: the destination alpha is da and every channel is 0.
            const uint32_t out = screen::ApplyPixelRule(da << 24, a << 24) >> 24;
            // The exact new alpha is 255 - (255 - a)(255 - da) / 255, scaled by 255.
            const int64_t exact255 = 255 * 255 - int64_t(255 - a) * (255 - da);  // 255 x exact value
            const int64_t err = 2 * (255 * int64_t(out) - exact255);
            ASSERT_TRUE(err > -255 && err < 255) << "a=" << a << " da=" << da;
        }
}

TEST(PixelRule, HalfAlphasAverageEveryChannelPair) {
    for (uint32_t a : {127u, 128u})
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t c = 0; c < 256; ++c) {
                // d and c swap places between the red and blue bytes, so both orders of every pair
                // are checked in one call.
                const uint32_t out = screen::ApplyPixelRule(0xFF000000u | d << 16 | c, a << 24 | c << 16 | d);
                ASSERT_EQ((out >> 16) & 255, ((d & 0xFE) + (c & 0xFE)) / 2);
                ASSERT_EQ(out & 255, ((d & 0xFE) + (c & 0xFE)) / 2);
            }
}

class SetPixelTest : public ScreenTest {};

TEST_F(SetPixelTest, RoundsCoordinatesHalfToEven) {
    const ImageHandle image = MakeScreen(6, 6, 32);
    // 0.5 rounds to 0 and 1.5 rounds to 2. Below, 2.5 rounds to 2, 3.5 to 4 and -0.5 to 0.
    SetPixel(0.5, 1.5, 0xFF0000AAu);   // (0, 2)
    SetPixel(2.5, 3.49, 0xFF0000BBu);  // (2, 3)
    SetPixel(3.5, -0.5, 0xFF0000CCu);  // (4, 0)
    EXPECT_EQ(Argb(image, 0, 2), 0xFF0000AAu);
    EXPECT_EQ(Argb(image, 2, 3), 0xFF0000BBu);
    EXPECT_EQ(Argb(image, 4, 0), 0xFF0000CCu);
    EXPECT_EQ(ReadPixel(0.5, 2.4), 0xFF0000AAu);
    EXPECT_EQ(ReadPixel(4.5, 0), 0xFF0000CCu);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SetPixelTest, SkipsPixelsOutsideAndReadsThemAsMinusOne) {
    const ImageHandle image = MakeScreen(4, 3, 32);
    // 3.5 rounds to 4, which is one past the last column of this 4-wide image.
    for (auto [x, y] : {std::pair{-1.0, 0.0}, {4.0, 0.0}, {0.0, -1.0}, {0.0, 3.0}, {3.5, 0.0}, {1e300, 1.0}}) {
        SetPixel(x, y, 0xFFFFFFFFu);
        EXPECT_EQ(ReadPixel(x, y), -1) << x << "," << y;
    }
    for (uint32_t pixel : ImageOf(image).argb) EXPECT_EQ(pixel, 0u);
    // (3, 2) is the last pixel inside the image; it is still 0, so ReadPixel returns 0 there, not
    // -1.
    EXPECT_EQ(ReadPixel(3, 2), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SetPixelTest, WritesThroughTheRuleOnArgbAndLowByteOnPalette) {
    const ImageHandle argb = MakeScreen(2, 1, 32);
    SetPixel(0, 0, 0xFF102030u);
    SetPixel(0, 0, 0x80204060u);
    SetPixel(1, 0, 0x00FFFFFFu);
    // The two colours average at alpha 128: 0x10 and 0x20 give 0x18, 0x20 and 0x40 give 0x30, and
    // 0x30 and 0x60 give 0x48.
    EXPECT_EQ(Argb(argb, 0, 0), 0xFF183048u);
    EXPECT_EQ(Argb(argb, 1, 0), 0u);
    EXPECT_EQ(ReadPixel(0, 0), int64_t{0xFF183048u});  // unsigned, all 32 bits

    MakeScreen(2, 1, 256);
    // Only the low byte is stored: 300 & 255 = 44.
    SetPixel(0, 0, 300);
    SetPixel(1, 0, 0xFFFFFF07u);
    EXPECT_EQ(ReadPixel(0, 0), 44);
    EXPECT_EQ(ReadPixel(1, 0), 7);
}

TEST_F(SetPixelTest, ReadsTheSourceImageAndWritesTheDestination) {
    const ImageHandle a = MakeScreen(2, 2, 32);
    const ImageHandle b = NewImage(2, 2, 32);
    SelectSource(b);
    SetPixel(1, 1, 0xFF00FF00u);
    EXPECT_EQ(Argb(a, 1, 1), 0xFF00FF00u);
    // ReadPixel reads the selected source, b, which SetPixel left untouched.
    EXPECT_EQ(ReadPixel(1, 1), 0);
    SelectSource(a);
    EXPECT_EQ(ReadPixel(1, 1), int64_t{0xFF00FF00u});
}

TEST_F(SetPixelTest, TextScreenRaisesIllegalFunctionCall) {
    const ImageHandle text = MakeScreen(80, 25, 0);
    SetPixel(0, 0, 1);
    EXPECT_EQ(ReadPixel(0, 0), 0);
    // Both calls raise 5 and leave the text cell blank.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(Index(text, 0, 0), screen::BlankCell);
}

}  // namespace
