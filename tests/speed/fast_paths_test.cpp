// The screen layer's fast paths against its plain per-pixel rule: whole
// showcase frames, text runs and large sprite and glyph-strip copies, each
// drawn twice on identical images and required to give identical pixels.
#include "app/program.h"
#include "app/showcase.h"
#include "fonts/fonts.h"
#include "fonts/glyph_data.h"
#include "screen/testing.h"
#include "tests/error_recorder.h"
#include "tests/image_of.h"
#include "tests/random.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class FastPaths : public ::testing::Test {
protected:
    void TearDown() override {
        screen::SetFastPaths(true);
        screen::SetTimeSource({});
    }

    // A second image with the same kind, size and pixels.
    static ImageHandle Twin(ImageHandle original) {
        const screen::Image& o = ImageOf(original);
        const ImageHandle twin = NewImage(o.width, o.height, o.kind == screen::ImageKind::Argb32 ? 32 : 256);
        ImageOf(twin).argb = o.argb;
        ImageOf(twin).indices = o.indices;
        return twin;
    }

    ErrorRecorder recorder;
    std::vector<int32_t>& errors = recorder.numbers;
};

// ---- Whole frames -------------------------------------------------------------

// Start-up as the program runs it, once per test program.
void BuildFontsOnce() {
    static const bool built = [] {
        screen::SetDataText(GlyphData());
        RunStartUpPhases();
        return true;
    }();
    (void)built;
}

struct Sequences {
    FrameSequence walkersA, walkersB, searching, pointing, typing;
};

// The generated frame files beside the executable: GIF walkers with alpha 0
// and 255 only, PNG robots with blended edges.
const Sequences& FileFrames() {
    static const Sequences frames = [] {
        const std::string here = CurrentDirectory();
        Sequences s;
        if (::chdir(BREVOLANDIS_RUN_DIR) == 0) {
            LoadAnimations();
            s = {WalkerFramesA, WalkerFramesB, RobotSearchingFrames, RobotPointingFrames, RobotTypingFrames};
            if (::chdir(here.c_str()) != 0) s = {};
        }
        return s;
    }();
    return frames;
}

// Frames of the walkers' size whose pixels take every kind of alpha, in runs
// of random length, so every blending case lands everywhere on the canvas.
const Sequences& BlendingFrames() {
    static const Sequences frames = [] {
        Lcg random{4242};
        const uint32_t alphas[] = {0, 255, 127, 128, 1, 254, 77};
        auto make = [&](FrameSequence& seq, int32_t count, int32_t w, int32_t h) {
            seq.assign(static_cast<size_t>(count) + 1, 0);
            for (int32_t i = 1; i <= count; i++) {
                const ImageHandle frame = NewImage(w, h, 32);
                std::vector<uint32_t>& pixels = ImageOf(frame).argb;
                for (size_t p = 0; p < pixels.size();) {
                    const uint32_t alpha = alphas[random.Next() % 7];
                    for (int32_t run = random.Range(1, 40); run > 0 && p < pixels.size(); --run, ++p)
                        pixels[p] = alpha << 24 | (random.Next() & 0xFFFFFFu);
                }
                seq[static_cast<size_t>(i)] = frame;
            }
        };
        Sequences s;
        make(s.walkersA, 19, 384, 336);
        make(s.walkersB, 19, 384, 336);
        make(s.searching, 31, 360, 300);
        make(s.pointing, 21, 300, 200);
        make(s.typing, 26, 37, 301);
        return s;
    }();
    return frames;
}

// The showcase state that a frame reads and changes.
struct FrameState {
    int32_t walkerX, tickerOffset, maxFps, shadeChar, swatchColor;
    float shadeTime, swatchTime;
    std::array<int32_t, 9> counters;
};

FrameState TakeState() {
    return {WalkerX, TickerOffset, MaxFps, ShadeChar, SwatchColor, ShadeTime, SwatchTime, FrameCounters};
}

void PutState(const FrameState& s) {
    WalkerX = s.walkerX;
    TickerOffset = s.tickerOffset;
    MaxFps = s.maxFps;
    ShadeChar = s.shadeChar;
    SwatchColor = s.swatchColor;
    ShadeTime = s.shadeTime;
    SwatchTime = s.swatchTime;
    FrameCounters = s.counters;
}

struct FrameCase {
    const char* name;
    bool blendingFrames;
    int32_t walkerX;  // INT32_MIN: the pass's first, INT32_MAX: its last
    int32_t tickerOffset, maxFps, shadeChar, swatchColor;
    bool shadeDue;  // more than 4 s since the last shade change
    std::array<int32_t, 9> counters;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

constexpr std::array<int32_t, 9> StartCounters = {1, 12, 7, 9, 2, 16, 1, 1, 1};
constexpr std::array<int32_t, 9> LastCounters = {19, 19, 19, 19, 19, 19, 31, 21, 26};

class ShowcaseFrames : public FastPaths, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ShowcaseFrames, EqualThePlainRule) {
    const FrameCase& c = GetParam();
    BuildFontsOnce();
    const Sequences& frames = c.blendingFrames ? BlendingFrames() : FileFrames();
    ASSERT_EQ(frames.walkersA.size(), 20u) << "frame files missing in " BREVOLANDIS_RUN_DIR;
    for (const FrameSequence* seq :
         {&frames.walkersA, &frames.walkersB, &frames.searching, &frames.pointing, &frames.typing})
        for (size_t i = 1; i < seq->size(); ++i) ASSERT_NE((*seq)[i], -1);
    WalkerFramesA = frames.walkersA;
    WalkerFramesB = frames.walkersB;
    RobotSearchingFrames = frames.searching;
    RobotPointingFrames = frames.pointing;
    RobotTypingFrames = frames.typing;

    screen::SetTimeSource([] { return 1000.0; });
    CreateCanvas();
    ASSERT_EQ(ImageWidth(Canvas), 1432);
    SelectScreen(Canvas);
    SetStartingValues();
    PutState({c.walkerX == INT32_MIN   ? WalkerStartX
              : c.walkerX == INT32_MAX ? WalkerEndX
                                       : c.walkerX,
              c.tickerOffset, c.maxFps, c.shadeChar, c.swatchColor, c.shadeDue ? 990.0f : 1000.0f, 1000.0f,
              c.counters});
    const FrameState start = TakeState();

    // Three frames in a row from the same start, each way; the canvas starts
    // with the same noise both times.
    constexpr int FramesInARow = 3;
    std::vector<std::vector<uint32_t>> fast;
    for (const bool useFast : {true, false}) {
        screen::SetFastPaths(useFast);
        PutState(start);
        Lcg noise{99};
        for (uint32_t& p : ImageOf(Canvas).argb) p = noise.Next();
        SetColors(0xFFFFFFFFu, 0xFF000000u);
        for (int k = 0; k < FramesInARow; k++) {
            DrawFrame();
            WalkerX = WalkerX + 1;
            if (useFast) {
                fast.push_back(ImageOf(Canvas).argb);
            } else {
                ASSERT_EQ(ImageOf(Canvas).argb, fast[static_cast<size_t>(k)]) << "frame " << k;
            }
        }
    }
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ShowcaseFrames,
    ::testing::Values(FrameCase{"PassStart", false, INT32_MIN, 0, 0, 177, 1, false, StartCounters},
                      FrameCase{"WalkersHalfOffTheLeft", false, 150, -700, 0, 176, 51, false, StartCounters},
                      FrameCase{"WalkersHalfOffTheRight", false, 1432 + 100, -13, 87, 178, 255, true, LastCounters},
                      FrameCase{"PassEnd", false, INT32_MAX, -1, 0, 177, 0, false, LastCounters},
                      // The offsets drawn run -2511, -2512, then 0: the ticker starts again.
                      FrameCase{"TickerWraps", false, 700, -2511, 0, 177, 16, false, StartCounters},
                      FrameCase{"FourDigitFrameRate", false, 703, -1435, 1234, 177, 200, false, StartCounters},
                      FrameCase{"BlendingSpritesMidPass", true, 601, -99, 0, 178, 46, true, StartCounters},
                      FrameCase{"BlendingSpritesAtTheEdges", true, 3, -1432, 456, 176, 128, false, LastCounters}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Two hundred frames in a row, fast and plain each from the other's start
// state on a canvas of its own: the sprites are copied by their runs from
// their second use on, the walkers pass the right edge and start again, the
// ticker starts again, and the shade and the swatch colour move on.
TEST_F(FastPaths, FramesInARowEqualThePlainRule) {
    BuildFontsOnce();
    const Sequences& frames = FileFrames();
    ASSERT_EQ(frames.walkersA.size(), 20u) << "frame files missing in " BREVOLANDIS_RUN_DIR;
    WalkerFramesA = frames.walkersA;
    WalkerFramesB = frames.walkersB;
    RobotSearchingFrames = frames.searching;
    RobotPointingFrames = frames.pointing;
    RobotTypingFrames = frames.typing;
    double now = 1000;
    screen::SetTimeSource([&now] { return now; });
    CreateCanvas();
    SelectScreen(Canvas);
    SetStartingValues();
    PutState({WalkerEndX - 700, -2400, 0, 176, 254, 1000.0f, 1000.0f, StartCounters});
    std::vector<uint32_t> canvases[2] = {ImageOf(Canvas).argb, ImageOf(Canvas).argb};
    for (int k = 0; k < 200; ++k) {
        now += 0.7;
        const FrameState start = TakeState();
        for (const bool useFast : {false, true}) {
            screen::SetFastPaths(useFast);
            PutState(start);
            ImageOf(Canvas).argb.swap(canvases[useFast]);
            DrawFrame();
            ImageOf(Canvas).argb.swap(canvases[useFast]);
        }
        ASSERT_EQ(canvases[1], canvases[0]) << "frame " << k;
        WalkerX = WalkerX + 1;
        if (WalkerX > WalkerEndX) WalkerX = WalkerStartX;
    }
    EXPECT_TRUE(errors.empty());
}

// ---- Text runs ----------------------------------------------------------------

struct Cursor {
    int32_t row, col;
    bool held;
    bool operator==(const Cursor&) const = default;
};

Cursor CursorOf(ImageHandle handle) {
    const screen::Image& image = ImageOf(handle);
    return {image.cursorRow, image.cursorCol, image.cursorHeld};
}

// Texts of printable bytes with now and then a control byte (the pause, 7,
// is left out), long enough to run across rows, wrap and scroll.
std::string RandomText(Lcg& random) {
    static const uint8_t controls[] = {9, 10, 11, 12, 13, 28, 29, 30, 31};
    std::string text;
    for (int32_t n = random.Range(0, 70); n > 0; --n) {
        uint32_t code = random.Next() % 40 == 0 ? controls[random.Next() % 9] : random.Next() & 255;
        if (code == 7) code = 'x';
        text += static_cast<char>(code);
    }
    return text;
}

struct TextRunCase {
    const char* name;
    uint64_t seed;
    int32_t minWidth, maxWidth, minHeight, maxHeight;
};

void PrintTo(const TextRunCase& c, std::ostream* os) { *os << c.name; }

class TextRuns : public FastPaths, public ::testing::WithParamInterface<TextRunCase> {};

// Sequences of PrintText, SetTextCursor and PrintTextAt on 32-bit and palette
// images of sizes that are not whole cells, in colours of every kind of alpha.
TEST_P(TextRuns, EqualThePlainRule) {
    const TextRunCase& c = GetParam();
    Lcg random{c.seed};
    const uint32_t alphas[] = {0, 255, 255, 255, 0, 128, 127, 3};
    for (int round = 0; round < 160; ++round) {
        const int32_t w = random.Range(c.minWidth, c.maxWidth), h = random.Range(c.minHeight, c.maxHeight);
        const bool palette = round % 4 == 3;
        const uint32_t colourMask = palette ? 255u : 0xFFFFFFFFu;
        const ImageHandle fast = NewImage(w, h, palette ? 256 : 32);
        for (uint32_t& p : ImageOf(fast).argb) p = random.Next();
        for (uint8_t& p : ImageOf(fast).indices) p = static_cast<uint8_t>(random.Next());
        const ImageHandle plain = Twin(fast);
        const uint64_t seed = random.Next();
        for (const ImageHandle target : {fast, plain}) {
            screen::SetFastPaths(target == fast);
            SelectScreen(target);
            Lcg steps{seed};
            for (int step = 0; step < 12; ++step) {
                SetColors((alphas[steps.Next() % 8] << 24 | (steps.Next() & 0xFFFFFFu)) & colourMask,
                          (alphas[steps.Next() % 8] << 24 | (steps.Next() & 0xFFFFFFu)) & colourMask);
                switch (steps.Next() % 4) {
                case 0:
                    // An image without a whole cell has no cell to put the cursor on.
                    if (w >= 8 && h >= 16)
                        SetTextCursor(steps.Range(1, std::max(1, h / 16)), steps.Range(1, std::max(1, w / 8)));
                    [[fallthrough]];
                case 1: PrintText(RandomText(steps), steps.Next() % 2 == 0); break;
                case 2: PrintTextAt(steps.Range(-90, w + 5), steps.Range(-20, h + 3), RandomText(steps)); break;
                default:
                    PrintText(std::string(static_cast<size_t>(steps.Range(1, w / 8 + 2)), '\xB1'), false);
                    break;
                }
            }
        }
        ASSERT_EQ(ImageOf(fast).argb, ImageOf(plain).argb) << "round " << round;
        ASSERT_EQ(ImageOf(fast).indices, ImageOf(plain).indices) << "round " << round;
        ASSERT_EQ(CursorOf(fast), CursorOf(plain)) << "round " << round;
    }
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextRuns,
                         ::testing::Values(TextRunCase{"WholeAndCutCells", 2024, 8, 140, 16, 90},
                                           TextRunCase{"SmallerThanOneCell", 77, 1, 12, 1, 20}),
                         [](const ::testing::TestParamInfo<TextRunCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Large copies --------------------------------------------------------------

// 1:1 and stretched copies of wide sources whose pixels come in runs (alpha
// runs for 32-bit sources, runs of the TransparentIndex for palette ones), so
// that every mix meets every group of eight pixels; also copies within one image.
TEST_F(FastPaths, LargeCopiesEqualThePlainRule) {
    Lcg random{31337};
    const uint32_t alphas[] = {0, 255, 127, 128, 1, 254, 200};
    for (int round = 0; round < 300; ++round) {
        const bool paletteSource = random.Next() % 2 == 0;
        const bool paletteTarget = paletteSource && random.Next() % 3 == 0;
        const int32_t sw = random.Range(1, 300), sh = random.Range(1, 40);
        const ImageHandle source = NewImage(sw, sh, paletteSource ? 256 : 32);
        screen::Image& s = ImageOf(source);
        const int transparent = random.Next() % 3 == 0 ? -1 : random.Range(0, 3);
        s.transparentIndex = paletteSource ? transparent : -1;
        for (size_t p = 0; p < s.argb.size() + s.indices.size();) {
            const uint32_t alpha = alphas[random.Next() % 7];
            const uint8_t index = static_cast<uint8_t>(random.Range(0, 3));
            for (int32_t run = random.Range(1, 30); run > 0; --run, ++p) {
                if (paletteSource && p < s.indices.size())
                    s.indices[p] = random.Next() % 4 ? index : random.Range(0, 255);
                if (!paletteSource && p < s.argb.size()) s.argb[p] = alpha << 24 | (random.Next() & 0xFFFFFFu);
            }
        }
        const int32_t dw = random.Range(1, 320), dh = random.Range(1, 50);
        const bool within = !paletteTarget && !paletteSource && random.Next() % 8 == 0;
        ImageHandle fast = within ? source : NewImage(dw, dh, paletteTarget ? 256 : 32);
        if (!within) {
            for (uint32_t& p : ImageOf(fast).argb) p = random.Next();
            for (uint8_t& p : ImageOf(fast).indices) p = static_cast<uint8_t>(random.Next());
        }
        const ImageHandle plain = Twin(fast);

        const int32_t x1 = random.Range(-200, dw + 20), y1 = random.Range(-40, dh + 10);
        const int32_t sx1 = random.Range(-30, sw), sy1 = random.Range(-10, sh);
        const int32_t cw = random.Range(1, 320), ch = random.Range(1, 45);
        const bool stretched = random.Next() % 4 == 0;
        const Rect target{x1, y1, x1 + cw - 1, y1 + ch - 1};
        const Rect from{sx1, sy1, sx1 + (stretched ? random.Range(1, 200) : cw) - 1,
                        sy1 + (stretched ? random.Range(1, 40) : ch) - 1};
        for (const ImageHandle destination : {fast, plain}) {
            screen::SetFastPaths(destination == fast);
            PutImage(target, within ? destination : source, destination, from);
        }
        ASSERT_EQ(ImageOf(fast).argb, ImageOf(plain).argb) << "round " << round;
        ASSERT_EQ(ImageOf(fast).indices, ImageOf(plain).indices) << "round " << round;
    }
    EXPECT_TRUE(errors.empty());
}

// Copies within one image, the fast path keeping only the source rectangle:
// overlapping its target in every direction, next to it, cut at every edge,
// stretched and shrunk, on 32-bit and keyed palette images.
TEST_F(FastPaths, CopiesWithinOneImageEqualThePlainRule) {
    struct Move {
        int32_t dx, dy;
    };
    const Move moves[] = {{0, 0},   {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {3, 2},  {-3, 2},   {3, -2},
                          {-3, -2}, {7, 0}, {0, -7}, {8, 8}, {-9, 5}, {40, 0}, {-60, -50}};
    const int32_t sizes[][2] = {{8, 8}, {13, 5}, {1, 9}, {33, 17}};
    Lcg random{777};
    for (const bool palette : {false, true}) {
        for (const Move& move : moves) {
            for (const auto& size : sizes) {
                for (int variant = 0; variant < 4; ++variant) {
                    const int32_t w = 50, h = 40;
                    const ImageHandle fast = NewImage(w, h, palette ? 256 : 32);
                    screen::Image& f = ImageOf(fast);
                    const uint32_t alphas[] = {0, 255, 128, 9};
                    for (uint32_t& p : f.argb) p = alphas[random.Next() % 4] << 24 | (random.Next() & 0xFFFFFFu);
                    for (uint8_t& p : f.indices) p = static_cast<uint8_t>(random.Range(0, 5));
                    f.transparentIndex = palette && variant % 2 ? 2 : -1;
                    const ImageHandle plain = Twin(fast);
                    ImageOf(plain).transparentIndex = f.transparentIndex;
                    // Variant 0 lies inside, 1 is cut at the top left, 2 at the
                    // bottom right, 3 is stretched to twice the size and more.
                    const int32_t sx = variant == 1 ? -3 : variant == 2 ? w - size[0] + 4 : 10;
                    const int32_t sy = variant == 1 ? -2 : variant == 2 ? h - size[1] + 3 : 12;
                    const int32_t tw = variant == 3 ? 2 * size[0] + 1 : size[0];
                    const int32_t th = variant == 3 ? 2 * size[1] + 1 : size[1];
                    const Rect from{sx, sy, sx + size[0] - 1, sy + size[1] - 1};
                    const Rect target{sx + move.dx, sy + move.dy, sx + move.dx + tw - 1, sy + move.dy + th - 1};
                    for (const ImageHandle image : {fast, plain}) {
                        screen::SetFastPaths(image == fast);
                        PutImage(target, image, image, from);
                        // The same rectangle named the other way round.
                        PutImage({target.x2, target.y2, target.x1, target.y1}, image, image,
                                 {from.x2, from.y1, from.x1, from.y2});
                    }
                    ASSERT_EQ(f.argb, ImageOf(plain).argb) << move.dx << "," << move.dy << " variant " << variant;
                    ASSERT_EQ(f.indices, ImageOf(plain).indices)
                        << move.dx << "," << move.dy << " variant " << variant;
                }
            }
        }
    }
    // The whole image onto itself moved by one pixel, as PutImage without a
    // source rectangle names it.
    const ImageHandle fast = NewImage(31, 23, 32);
    for (uint32_t& p : ImageOf(fast).argb) p = random.Next() | 0xFF000000u;
    const ImageHandle plain = Twin(fast);
    for (const ImageHandle image : {fast, plain}) {
        screen::SetFastPaths(image == fast);
        PutImage({1, -1, 31, 21}, image, image);
    }
    EXPECT_EQ(ImageOf(fast).argb, ImageOf(plain).argb);
    EXPECT_TRUE(errors.empty());
}

// A sprite copied often enough to be copied by its runs (a 32-bit one) or as
// 32-bit pixels (a palette one with a TransparentIndex), then changed by each
// way of writing pixels, must copy as its new pixels, exactly as the plain
// rule. Colours are cut to indices on the palette sprite.
struct SpriteWrite {
    const char* name;
    void (*write)(ImageHandle sprite, ImageHandle other, uint32_t colourMask);
};

void PrintTo(const SpriteWrite& w, std::ostream* os) { *os << w.name; }

class SpriteWrites : public FastPaths, public ::testing::WithParamInterface<SpriteWrite> {};

TEST_P(SpriteWrites, AreSeenByTheNextCopy) {
    for (const bool palette : {false, true}) {
        Lcg random{5150};
        const ImageHandle sprite = NewImage(70, 40, palette ? 256 : 32);
        const ImageHandle other = NewImage(70, 40, palette ? 256 : 32);
        // Runs of every kind: transparent, opaque, one repeated colour, blended.
        const uint32_t kinds[] = {0x00123456u, 0xFF000000u, 0xFF00FF00u, 0x80000000u};
        for (const ImageHandle image : {sprite, other}) {
            screen::Image& pixels = ImageOf(image);
            pixels.transparentIndex = palette ? 2 : -1;
            for (size_t p = 0; p < pixels.argb.size() + pixels.indices.size();) {
                const uint32_t kind = kinds[random.Next() % 4];
                const bool repeated = kind == 0xFF00FF00u;
                for (int32_t run = random.Range(1, 40); run > 0; --run, ++p) {
                    if (p < pixels.argb.size())
                        pixels.argb[p] = repeated ? kind : kind | (random.Next() & 0xFFFFFFu);
                    if (p < pixels.indices.size()) pixels.indices[p] = static_cast<uint8_t>(kind >> 30);
                }
            }
        }
        // Its top rows transparent, so that what is drawn there shows.
        std::fill_n(ImageOf(sprite).argb.begin(), palette ? 0 : 3 * 70, 0x00FFFFFFu);
        std::fill_n(ImageOf(sprite).indices.begin(), palette ? 3 * 70 : 0, uint8_t{2});
        const ImageHandle fast = NewImage(100, 60, 32), plain = NewImage(100, 60, 32);
        const auto copyBoth = [&] {
            for (const ImageHandle target : {fast, plain}) {
                screen::SetFastPaths(target == fast);
                for (uint32_t& p : ImageOf(target).argb) p = 0xFF808080u;
                PutImage({5, 7, 74, 46}, sprite, target);
                PutImage({-20, 30, 49, 69}, sprite, target);
            }
            ASSERT_EQ(ImageOf(fast).argb, ImageOf(plain).argb) << (palette ? "palette sprite" : "32-bit sprite");
        };
        copyBoth();
        copyBoth();  // the runs are made and used from here on
        screen::SetFastPaths(true);
        SelectScreen(sprite);
        GetParam().write(sprite, other, palette ? 255u : 0xFFFFFFFFu);
        copyBoth();
    }
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, SpriteWrites,
    ::testing::Values(
        SpriteWrite{"SetPixel", [](ImageHandle, ImageHandle, uint32_t m) { SetPixel(3, 2, 0xFFFF0001u & m); }},
        SpriteWrite{"PutImageOntoIt",
                    [](ImageHandle s, ImageHandle o, uint32_t) {
                        PutImage({0, 0, 69, 39}, o, s);
                    }},
        SpriteWrite{"PutImageWithinIt",
                    [](ImageHandle s, ImageHandle, uint32_t) {
                        PutImage({2, 1, 71, 40}, s, s);
                    }},
        SpriteWrite{"ClearImage", [](ImageHandle, ImageHandle, uint32_t m) { ClearImage(0x00000003u & m); }},
        SpriteWrite{"SetTransparentColor",
                    [](ImageHandle, ImageHandle, uint32_t m) { SetTransparentColor(0xFF00FF00u & m); }},
        SpriteWrite{"PrintText",
                    [](ImageHandle, ImageHandle, uint32_t m) {
                        SetColors(0xFFFFFFFFu & m, 0x00000000u);
                        PrintText("ab", false);
                    }},
        SpriteWrite{"PrintTextAt",
                    [](ImageHandle, ImageHandle, uint32_t m) {
                        SetColors(0x80FFFFFFu & m, 0xFF0000FFu & m);
                        PrintTextAt(3, 5, "xyz");
                    }},
        SpriteWrite{"ScrollingText",
                    [](ImageHandle, ImageHandle, uint32_t m) {
                        SetColors(0x00000000u, 0x00000001u & m);
                        SetTextCursor(1, 1);
                        PrintText("", true);
                    }},
        SpriteWrite{"FormFeed", [](ImageHandle, ImageHandle, uint32_t) { PrintText("\x0C", false); }}),
    [](const ::testing::TestParamInfo<SpriteWrite>& info) { return std::string(info.param.name); });

}  // namespace
