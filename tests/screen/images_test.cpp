// Image creation, handles, the screen, destination and source images, sizes,
// clearing and transparency.
#include "support.h"

namespace {

// ImagesTest adds no members; it only gives these tests ScreenTest's setup under their own suite
// name.
class ImagesTest : public ScreenTest {};

TEST_F(ImagesTest, NewPaletteImageStartsAsDescribed) {
    // A 5x3 palette image holds 15 index bytes, all zero. Its text cursor starts at row 1, column
    // 1.
    const ImageHandle handle = NewImage(5, 3, 256);
    const screen::Image& image = ImageOf(handle);
    EXPECT_EQ(image.kind, screen::ImageKind::Palette);
    EXPECT_EQ(image.indices, std::vector<uint8_t>(15, 0));
    EXPECT_EQ(image.palette, screen::DefaultPalette());
    EXPECT_EQ(image.foreground, 15u);
    EXPECT_EQ(image.background, 0u);
    EXPECT_EQ(image.transparentIndex, -1);
    EXPECT_EQ(image.cursorRow, 1);
    EXPECT_EQ(image.cursorCol, 1);
    // PixelSize gives bytes per pixel: 1 for mode 256, 4 for mode 32, and 0 for text mode 0, as
    // checked below.
    EXPECT_EQ(PixelSize(handle), 1);
}

// New ARGB pixels are all 0, so they are transparent black. The foreground is still opaque white
// and the background opaque black.
TEST_F(ImagesTest, NewArgbImageStartsTransparentBlack) {
    const ImageHandle handle = NewImage(4, 2, 32);
    const screen::Image& image = ImageOf(handle);
    EXPECT_EQ(image.argb, std::vector<uint32_t>(8, 0u));
    EXPECT_EQ(image.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(image.background, 0xFF000000u);
    EXPECT_EQ(PixelSize(handle), 4);
    EXPECT_EQ(PixelSize(NewImage(80, 25, 0)), 0);
}

// -1 is the failure value, so every handle lies below it. Each new image gets a smaller handle
// than the one before.
TEST_F(ImagesTest, HandlesAreNegativeDistinctAndNeverMinusOne) {
    std::vector<ImageHandle> handles;
    for (int i = 0; i < 5; ++i) handles.push_back(NewImage(1, 1, i % 2 ? 32 : 256));
    for (size_t i = 0; i < handles.size(); ++i) {
        EXPECT_LT(handles[i], -1);
        if (i > 0) {
            EXPECT_LT(handles[i], handles[i - 1]);
        }
    }
    // FindImage returns null for -1, 0, positive numbers and handles never issued. These lookups
    // add nothing to reports.
    EXPECT_EQ(screen::FindImage(-1), nullptr);
    EXPECT_EQ(screen::FindImage(0), nullptr);
    EXPECT_EQ(screen::FindImage(5), nullptr);
    EXPECT_EQ(screen::FindImage(handles.back() - 1000), nullptr);
    EXPECT_TRUE(reports.empty());
}

struct BadSize {
    int32_t width, height, mode;
};

TEST_F(ImagesTest, BadSizeOrModeRaisesIllegalFunctionCall) {
    // Each case has a zero or negative side, or mode 7 or 16. Each makes NewImage return -1 and
    // raise error 5 exactly once.
    for (BadSize b : {BadSize{0, 5, 32}, {5, 0, 256}, {-1, 5, 32}, {5, -7, 0}, {5, 5, 7}, {5, 5, 16}}) {
        EXPECT_EQ(NewImage(b.width, b.height, b.mode), -1);
        EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5})) << b.width << "x" << b.height << " mode " << b.mode;
    }
}

// Sizes too large to allocate also give -1, but without a report, unlike the bad sizes above. For
// example, 100000 x 100000 at one byte each is 10^10 bytes.
TEST_F(ImagesTest, AbsurdSizeGivesMinusOneWithoutError) {
    EXPECT_EQ(NewImage(2000000000, 2000000000, 32), -1);
    EXPECT_EQ(NewImage(100000, 100000, 256), -1);
    EXPECT_TRUE(reports.empty());
}

// SelectScreen sets screen, destination and source together. SelectSource changes only the source.
TEST_F(ImagesTest, SelectScreenSetsAllThreeAndSelectSourceOnlyTheSource) {
    const ImageHandle a = NewImage(3, 4, 32), b = NewImage(7, 9, 256);
    SelectScreen(a);
    EXPECT_EQ(screen::ScreenHandle(), a);
    EXPECT_EQ(screen::DestinationHandle(), a);
    EXPECT_EQ(CurrentSource(), a);
    SelectSource(b);
    EXPECT_EQ(CurrentSource(), b);
    EXPECT_EQ(screen::ScreenHandle(), a);
    // With no argument, ImageWidth measures the destination, which stays a after SelectSource(b).
    EXPECT_EQ(ImageWidth(), 3);  // of the DestinationImage
    EXPECT_EQ(ImageHeight(), 4);
    EXPECT_EQ(ImageWidth(b), 7);
    EXPECT_EQ(ImageHeight(b), 9);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ImagesTest, InvalidHandlesRaiseInvalidHandleAndChangeNothing) {
    const ImageHandle a = MakeScreen(3, 4, 32);
    SelectScreen(-1);
    SelectSource(0);
    EXPECT_EQ(ImageWidth(-1), 0);
    EXPECT_EQ(ImageHeight(12345), 0);
    EXPECT_EQ(PixelSize(-1), 0);
    // Each of the five calls above raises 258 once. The two selection calls leave a selected.
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>(5, 258)));
    EXPECT_EQ(screen::ScreenHandle(), a);
    EXPECT_EQ(CurrentSource(), a);
}

// What an encoder reads: the image's own pixel memory, or nothing.
TEST_F(ImagesTest, ViewPixelsShowsTheImagesMemory) {
    const ImageHandle argb = NewImage(3, 2, Argb32Mode);
    const ImageHandle palette = NewImage(2, 5, PaletteMode);
    const ImageHandle text = NewImage(80, 25, TextMode);
    struct Case {
        ImageHandle handle;
        int32_t width, height, pixelSize;
        const void *argb, *indices, *palette;
    };
    // ARGB images expose only argb, and palette images expose indices and palette. Text images
    // expose only their size, and an invalid handle gives all zeros plus error 258. Pointers are
    // compared, so the view must point into the image's own vectors.
    const Case cases[] = {
        {argb, 3, 2, 4, ImageOf(argb).argb.data(), nullptr, nullptr},
        {palette, 2, 5, 1, nullptr, ImageOf(palette).indices.data(), ImageOf(palette).palette.data()},
        {text, ImageOf(text).width, ImageOf(text).height, 0, nullptr, nullptr, nullptr},
        {-1, 0, 0, 0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const PixelView view = ViewPixels(c.handle);
        EXPECT_EQ(view.width, c.width) << c.handle;
        EXPECT_EQ(view.height, c.height) << c.handle;
        EXPECT_EQ(view.pixelSize, c.pixelSize) << c.handle;
        EXPECT_EQ(static_cast<const void*>(view.argb), c.argb) << c.handle;
        EXPECT_EQ(static_cast<const void*>(view.indices), c.indices) << c.handle;
        EXPECT_EQ(static_cast<const void*>(view.palette), c.palette) << c.handle;
        EXPECT_EQ(TakeErrors(), c.handle == -1 ? std::vector<int32_t>{258} : std::vector<int32_t>{}) << c.handle;
    }
}

TEST_F(ImagesTest, ClearImageFillsWithTheValueAndHomesTheCursor) {
    const ImageHandle argb = MakeScreen(16, 32, 32);
    SetTextCursor(2, 2);
    // ClearImage fills the destination that MakeScreen selected and puts the cursor back at 1,1.
    ClearImage(0x40102030u);
    for (uint32_t pixel : ImageOf(argb).argb) EXPECT_EQ(pixel, 0x40102030u);
    EXPECT_EQ(ImageOf(argb).cursorRow, 1);
    EXPECT_EQ(ImageOf(argb).cursorCol, 1);
    const ImageHandle palette = MakeScreen(4, 4, 256);
    // On the palette screen, the value 0x1FF ends up as index 255 in every pixel.
    ClearImage(0x1FF);
    for (uint8_t index : ImageOf(palette).indices) EXPECT_EQ(index, 255);
}

TEST_F(ImagesTest, SetTransparentColorOnArgbIsOnePassOverMatchingColours) {
    const ImageHandle image = MakeScreen(4, 1, 32);
    ImageOf(image).argb = {0xFF000000u, 0x80000000u, 0xFF000001u, 0xFF102030u};
    // Black matches on RGB alone, so 0xFF000000 and 0x80000000 both become 0. 0xFF000001 differs
    // in blue and is kept.
    SetTransparentColor(Rgb(0, 0, 0));
    EXPECT_EQ(ImageOf(image).argb, (std::vector<uint32_t>{0, 0, 0xFF000001u, 0xFF102030u}));
    SetPixel(0, 0, 0xFF000000u);  // drawn later: not affected
    EXPECT_EQ(Argb(image, 0, 0), 0xFF000000u);
    // On an ARGB image transparency lives in the pixels, and transparentIndex stays -1.
    EXPECT_EQ(ImageOf(image).transparentIndex, -1);
}

TEST_F(ImagesTest, SetTransparentColorOnPaletteSetsTheIndex) {
    const ImageHandle image = MakeScreen(4, 1, 256);
    // On this palette screen, the value from Rgb(10, 10, 10) selects index 0.
    SetTransparentColor(Rgb(10, 10, 10));
    EXPECT_EQ(ImageOf(image).transparentIndex, 0);
    SetTransparentColor(255);
    EXPECT_EQ(ImageOf(image).transparentIndex, 255);
    // 256 is past the last index, 255, so it raises 5 and the index keeps 255.
    SetTransparentColor(256);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5}));
    EXPECT_EQ(ImageOf(image).transparentIndex, 255);
    MakeScreen(10, 10, 0);
    // A text-mode screen takes no transparent colour, and even 0 raises 5.
    SetTransparentColor(0);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{5}));
}

TEST_F(ImagesTest, NoDestinationYetRaisesInvalidHandle) {
    // Clearing the selection stops earlier tests from leaving a destination behind. The three
    // calls below then raise 258 each, and Rgb returns 0.
    screen::ForgetSelectedImages();  // as at program start, whatever ran before
    EXPECT_EQ(ImageWidth(), 0);
    SetPixel(0, 0, 1);
    EXPECT_EQ(Rgb(1, 2, 3), 0u);
    EXPECT_EQ(TakeErrors(), (std::vector<int32_t>{258, 258, 258}));
}

}  // namespace
