// PutImage: clipping, stretching, corner order, the kinds of copy, errors,
// and the fast copy paths against the plain per-pixel rule.
#include "support.h"
#include "tests/case_name.h"

namespace {

// Each test runs under the ScreenTest fixture, so an error raised by the screen layer is answered
// with Yes and kept in `reports` rather than stopping the call.
class PutImageTest : public ScreenTest {};

// A 32-bit image whose opaque pixels encode their own coordinates.
ImageHandle CoordinateImage(int32_t w, int32_t h) {
    // Pixel (x, y) holds x in bits 8–15 and y in bits 0–7 under an opaque alpha, so a pixel read
    // back names the source position it came from; the images here stay well under 256 pixels a
    // side, so the two fields never overlap.
    const ImageHandle image = NewImage(w, h, 32);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ImageOf(image).argb[static_cast<size_t>(y * w + x)] = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
    return image;
}

// Same encoding as CoordinateImage, used to build the expected values.
uint32_t Coordinate(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

struct ClipCase {
    const char* side;
    // Both rectangles are inclusive corner pairs {x1, y1, x2, y2}, which is how the inside test
    // below reads them.
    Rect target, source;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << CaseName(c.side); }

class PutImageClipping : public PutImageTest, public ::testing::WithParamInterface<ClipCase> {};

// Each destination pixel holds the source pixel at the same offset from the
// rectangles' corners, or is untouched; nothing else is written.
TEST_P(PutImageClipping, CutsBothRectanglesOnTheSameSide) {
    const ClipCase& c = GetParam();
    const ImageHandle source = CoordinateImage(10, 8);
    const ImageHandle destination = NewImage(6, 5, 32);
    // Argument order: target rectangle, source handle, destination handle, then the optional
    // source rectangle.
    PutImage(c.target, source, destination, c.source);
    EXPECT_TRUE(reports.empty());
    int written = 0;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // Source position under destination (x, y): for "left", target {-2,1,1,3} and source
            // {4,2,7,4}, destination (0, 1) maps to (0+2+4, 1-1+2) = (6, 2).
            const int32_t sx = x - c.target.x1 + c.source.x1, sy = y - c.target.y1 + c.source.y1;
            // A pixel counts as written only when it lies in the target and its source position
            // lies inside the 10x8 source; the loop bounds keep it inside the destination.
            const bool inside = x >= c.target.x1 && x <= c.target.x2 && y >= c.target.y1 && y <= c.target.y2 &&
                                sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
            EXPECT_EQ(Argb(destination, x, y), inside ? Coordinate(sx, sy) : 0u) << c.side << " " << x << "," << y;
            written += inside;
        }
    // Every case must draw something, so a PutImage that wrote nothing could not pass on untouched
    // zeros alone.
    EXPECT_GT(written, 0) << c.side;
}

// The last two cases push the source rectangle past its own image: with source x1 = -2 at target x
// 0, destination columns 0 and 1 stay untouched and column 2 receives source column 0.
INSTANTIATE_TEST_SUITE_P(Sides, PutImageClipping,
                         ::testing::Values(ClipCase{"left", {-2, 1, 1, 3}, {4, 2, 7, 4}},
                                           ClipCase{"right", {4, 1, 7, 3}, {1, 1, 4, 3}},
                                           ClipCase{"top", {1, -3, 3, 1}, {2, 2, 4, 6}},
                                           ClipCase{"bottom", {0, 3, 2, 6}, {5, 0, 7, 3}},
                                           ClipCase{"all four", {-1, -1, 6, 5}, {2, 1, 9, 7}},
                                           ClipCase{"source left of its image", {0, 0, 3, 2}, {-2, 0, 1, 2}},
                                           ClipCase{"source below its image", {1, 1, 3, 4}, {0, 6, 2, 9}}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// All three calls lie wholly off an image: past the destination's right and bottom edges, left of
// it, and a source rectangle right of the 4-wide source.
TEST_F(PutImageTest, NothingLeftDrawsNothingAndRaisesNothing) {
    const ImageHandle source = CoordinateImage(4, 4);
    const ImageHandle destination = NewImage(4, 4, 32);
    PutImage({10, 10, 13, 13}, source, destination);
    PutImage({-8, 0, -5, 3}, source, destination);
    PutImage({0, 0, 3, 3}, source, destination, {4, 0, 7, 3});
    for (uint32_t pixel : ImageOf(destination).argb) EXPECT_EQ(pixel, 0u);
    EXPECT_TRUE(reports.empty());
}

TEST_F(PutImageTest, CornersInAnyOrderAndWholeSourceWhenOmitted) {
    const ImageHandle source = CoordinateImage(3, 2);
    const ImageHandle straight = NewImage(5, 4, 32), reversed = NewImage(5, 4, 32);
    PutImage({1, 1, 3, 2}, source, straight);
    // Both rectangles are given with swapped corners; the same result shows the corners are sorted
    // rather than read as a mirror.
    PutImage({3, 2, 1, 1}, source, reversed, {2, 1, 0, 0});
    EXPECT_EQ(ImageOf(straight).argb, ImageOf(reversed).argb);
    EXPECT_EQ(Argb(straight, 1, 1), Coordinate(0, 0));
    EXPECT_EQ(Argb(straight, 3, 2), Coordinate(2, 1));
}

struct StretchCase {
    int32_t sourceWidth, targetWidth;
    std::vector<int32_t> columns;  // source column sampled for each target column
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.sourceWidth << "to" << c.targetWidth; }

class PutImageStretch : public PutImageTest, public ::testing::WithParamInterface<StretchCase> {};

// Nearest neighbour under the centre of each target pixel.
TEST_P(PutImageStretch, SamplesTheSourcePixelUnderEachTargetCentre) {
    const StretchCase& c = GetParam();
    // Square images let one column table check both axes.
    const ImageHandle source = CoordinateImage(c.sourceWidth, c.sourceWidth);
    const ImageHandle destination = NewImage(c.targetWidth, c.targetWidth, 32);
    PutImage({0, 0, c.targetWidth - 1, c.targetWidth - 1}, source, destination);
    for (int32_t y = 0; y < c.targetWidth; ++y)
        for (int32_t x = 0; x < c.targetWidth; ++x)
            ASSERT_EQ(Argb(destination, x, y), Coordinate(c.columns[size_t(x)], c.columns[size_t(y)]))
                << x << "," << y;
}

// Each table picks source column floor((t + 0.5) × sourceWidth / targetWidth); for 2 to 3 that is
// 0.33, 1.0 and 1.67, giving {0, 1, 1}.
INSTANTIATE_TEST_SUITE_P(Sizes, PutImageStretch,
                         ::testing::Values(StretchCase{2, 4, {0, 0, 1, 1}}, StretchCase{4, 2, {1, 3}},
                                           StretchCase{3, 2, {0, 2}}, StretchCase{2, 3, {0, 1, 1}},
                                           StretchCase{1, 3, {0, 0, 0}}, StretchCase{5, 5, {0, 1, 2, 3, 4}}),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

TEST_F(PutImageTest, StretchedCopyClipsLikeTheUnclippedOne) {
    const ImageHandle source = CoordinateImage(4, 4);
    const ImageHandle whole = NewImage(8, 8, 32), cut = NewImage(5, 6, 32);
    PutImage({0, 0, 7, 7}, source, whole);
    // The cut target is the whole one shifted by (-2, -1) and clipped to 5x6, so the sampling must
    // come from the full rectangle, not from the clipped part.
    PutImage({-2, -1, 5, 6}, source, cut);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(Argb(cut, x, y), Argb(whole, x + 2, y + 1));
}

TEST_F(PutImageTest, PaletteOntoArgbWritesOpaquePaletteColoursAndSkipsTheTransparentIndex) {
    // SetPixel and SetTransparentColor take no handle; they act on the strip, which MakeScreen has
    // just selected.
    const ImageHandle strip = MakeScreen(3, 1, 256);
    SetPixel(0, 0, 1);
    SetPixel(1, 0, 0);
    SetPixel(2, 0, 51);
    const ImageHandle canvas = NewImage(3, 1, 32);
    ImageOf(canvas).argb = {0x12345678u, 0x12345678u, 0x12345678u};
    PutImage({0, 0, 2, 0}, strip, canvas);
    EXPECT_EQ(ImageOf(canvas).argb, (std::vector<uint32_t>{0xFF0000AAu, 0xFF000000u, 0xFF00FFBEu}));
    // Once index 0 is transparent its pixel is skipped and the canvas value 0x12345678 survives.
    SetTransparentColor(0);
    ImageOf(canvas).argb = {0x12345678u, 0x12345678u, 0x12345678u};
    PutImage({0, 0, 2, 0}, strip, canvas);
    EXPECT_EQ(ImageOf(canvas).argb, (std::vector<uint32_t>{0xFF0000AAu, 0x12345678u, 0xFF00FFBEu}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(PutImageTest, ArgbOntoArgbGoesThroughThePixelRule) {
    const ImageHandle sprite = NewImage(4, 1, 32), canvas = NewImage(4, 1, 32);
    ImageOf(sprite).argb = {0x00FF0000u, 0xFF00FF00u, 0x800000FEu, 0x40FD0200u};
    ImageOf(canvas).argb = {0xFF112233u, 0xFF112233u, 0xFF000000u, 0xFF000000u};
    PutImage({0, 0, 3, 0}, sprite, canvas);
    // Alpha 0 leaves the canvas and 255 copies; otherwise each channel is the nearest whole number
    // to (s×a + d×(255−a))/255: 254×128/255 ≈ 127.498 gives 0x7F, 253×64/255 ≈ 63.498 gives 0x3F
    // and 2×64/255 ≈ 0.502 gives 0x01.
    EXPECT_EQ(ImageOf(canvas).argb, (std::vector<uint32_t>{0xFF112233u, 0xFF00FF00u, 0xFF00007Fu, 0xFF3F0100u}));
}

TEST_F(PutImageTest, PaletteOntoPaletteCopiesIndicesSkippingTheTransparentIndex) {
    const ImageHandle source = MakeScreen(3, 1, 256);
    ImageOf(source).indices = {5, 9, 200};
    ImageOf(source).palette[5] = 0xFF010203u;  // indices are copied, not colours
    // Acts on the source, which MakeScreen selected.
    SetTransparentColor(9);
    const ImageHandle destination = NewImage(3, 1, 256);
    ImageOf(destination).indices = {1, 1, 1};
    PutImage({0, 0, 2, 0}, source, destination);
    // Index 9 is skipped, leaving the destination's 1; 200 is copied although nothing set its
    // palette entry.
    EXPECT_EQ(ImageOf(destination).indices, (std::vector<uint8_t>{5, 1, 200}));
}

TEST_F(PutImageTest, CopyWithinOneImageReadsThePixelsAsTheyWere) {
    const ImageHandle image = CoordinateImage(6, 1);
    // Source and target overlap, shifted one pixel right; a copy that read pixels already
    // overwritten would repeat column 0 along the row.
    PutImage({1, 0, 5, 0}, image, image, {0, 0, 4, 0});
    for (int32_t x = 1; x < 6; ++x) EXPECT_EQ(Argb(image, x, 0), Coordinate(x - 1, 0));
}

TEST_F(PutImageTest, RefusedKindsAndHandles) {
    const ImageHandle argb = NewImage(2, 2, 32), palette = NewImage(2, 2, 256), text = NewImage(10, 5, 0);
    ImageOf(palette).indices = {3, 3, 3, 3};
    ImageOf(argb).argb = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Three refused pairs: 32-bit onto palette, and a mode-0 image as source or as destination.
    PutImage({0, 0, 1, 1}, argb, palette);
    PutImage({0, 0, 1, 1}, text, argb);
    PutImage({0, 0, 1, 1}, argb, text);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5, 5, 5}));
    // Handle -1 on either side, and 0 as destination, are refused with a different error number.
    PutImage({0, 0, 1, 1}, -1, argb);
    PutImage({0, 0, 1, 1}, palette, -1);
    PutImage({0, 0, 1, 1}, palette, 0);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{258, 258, 258}));
    // Refused calls leave both images exactly as they were.
    EXPECT_EQ(ImageOf(palette).indices, (std::vector<uint8_t>{3, 3, 3, 3}));
    for (uint32_t pixel : ImageOf(argb).argb) EXPECT_EQ(pixel, 0xFFFFFFFFu);
}

// The fast copy paths against the plain per-pixel rule over random cases.
TEST_F(PutImageTest, FastPathsEqualThePlainRule) {
    Lcg random{12345};
    // Both ends and the values either side of half weight are drawn, with 0 and 255 listed twice
    // so skipped and copied pixels come up often.
    const uint32_t alphas[] = {0, 0, 255, 255, 127, 128, 1, 254};
    for (int round = 0; round < 400; ++round) {
        const int kind = random.Range(0, 2);  // palette->argb, argb->argb, palette->palette
        const int32_t sw = random.Range(1, 24), sh = random.Range(1, 24);
        const int32_t dw = random.Range(1, 24), dh = random.Range(1, 24);
        const ImageHandle source = NewImage(sw, sh, kind == 1 ? 32 : 256);
        screen::Image& s = ImageOf(source);
        // Indices stay below 6 so the random transparent index, and entry 3 below, actually occur
        // in the source.
        for (auto& v : s.indices) v = static_cast<uint8_t>(random.Next() % 6);
        for (auto& v : s.argb) v = alphas[random.Next() % 8] << 24 | (random.Next() & 0xFFFFFFu);
        if (kind != 1 && random.Next() % 2) s.transparentIndex = static_cast<int32_t>(random.Next() % 6);
        if (kind != 1) s.palette[3] = 0x00ABCDEFu;  // opaque whatever the entry's alpha
        const ImageHandle fast = NewImage(dw, dh, kind == 2 ? 256 : 32);
        // The destinations start from random noise, so a skipped pixel shows as the old value and
        // a stray write shows as a difference.
        for (auto& v : ImageOf(fast).argb) v = random.Next();
        for (auto& v : ImageOf(fast).indices) v = static_cast<uint8_t>(random.Next());
        const ImageHandle plain = NewImage(dw, dh, kind == 2 ? 256 : 32);
        ImageOf(plain).argb = ImageOf(fast).argb;
        ImageOf(plain).indices = ImageOf(fast).indices;

        // Ranges reach past the largest image (24) on both sides, so rectangles are clipped, lie
        // wholly outside, or have swapped corners.
        const Rect target{random.Range(-10, 30), random.Range(-10, 30), random.Range(-10, 30),
                          random.Range(-10, 30)};
        Rect from{random.Range(-5, 28), random.Range(-5, 28), random.Range(-5, 28), random.Range(-5, 28)};
        if (random.Next() % 2) {  // equal sizes: the 1:1 paths
            // Keeping the target's signed span gives equal sizes and the same corner order, which
            // is what selects the 1:1 copies.
            from.x2 = from.x1 + (target.x2 - target.x1);
            from.y2 = from.y1 + (target.y2 - target.y1);
        }
        const bool whole = random.Next() % 4 == 0;
        // Turned back on by the fixture's TearDown even if an assertion stops a round early.
        screen::SetFastPaths(true);
        whole ? PutImage(target, source, fast) : PutImage(target, source, fast, from);
        screen::SetFastPaths(false);
        whole ? PutImage(target, source, plain) : PutImage(target, source, plain, from);
        ASSERT_EQ(ImageOf(fast).argb, ImageOf(plain).argb) << "round " << round;
        ASSERT_EQ(ImageOf(fast).indices, ImageOf(plain).indices) << "round " << round;
    }
    EXPECT_TRUE(reports.empty());
}

}  // namespace
