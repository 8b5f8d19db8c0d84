// A showcase frame composed in-process on a canvas of the real 1432 x 688
// size, checked pixel by pixel layer after layer.
#include "showcase_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace showcase_test;

namespace {

// Colours as PixelOf returns them, with alpha in the top byte, then red, green and blue.
constexpr uint32_t ShadeGlyph = 0xFF282814;
constexpr uint32_t Black = 0xFF000000;
constexpr uint32_t Colour51 = 0xFF00FFBE;  // the palette's own entry 51
constexpr uint32_t Colour46 = 0xFF7DFF00;
constexpr uint32_t TickerGlyph = 0xFF5454FC;

// Base marks: the mark of frame i is base + i, so 0xFFA00013 is frame 19 of WalkerFramesA.
constexpr uint32_t WalkerAMark = 0xFFA00000;
constexpr uint32_t WalkerBMark = 0xFFB00000;
constexpr uint32_t SearchingFill = 0xFFC00000;
constexpr uint32_t PointingFill = 0xFFD00000;
constexpr uint32_t TypingFill = 0xFFE00000;

// Frames made once: transparent walkers with a 2 x 2 mark at (100, 100) whose
// colour names the frame, and 8 x 8 robots filled with a colour that names it.
struct Frames {
    FrameSequence walkersA, walkersB, searching, pointing, typing;
};

// Built once, on the first call. SetUp copies the sequences into the globals, so a test that
// overwrites an entry, as MissingFrame does, changes only its copy, and the next SetUp restores
// it.
const Frames& TestFrames() {
    static Frames frames = [] {
        Frames f;
        // Each sequence as long as its set in the table, as LoadAnimations makes it.
        auto walkers = [](FrameSequence& seq, int32_t count, uint32_t mark) {
            // count + 1 entries, with entry 0 holding 0 and the frames at 1 to count.
            seq.assign(static_cast<size_t>(count) + 1, 0);
            for (int32_t i = 1; i <= count; i++) {
                seq[static_cast<size_t>(i)] = MakeFrame(384, 336, 0);
                // d from 0 to 3 gives (100, 100), (101, 100), (100, 101) and (101, 101).
                for (int32_t d = 0; d < 4; d++)
                    PutPixel(seq[static_cast<size_t>(i)], 100 + d % 2, 100 + d / 2,
                             mark + static_cast<uint32_t>(i));
            }
        };
        walkers(f.walkersA, FrameSets[WalkerSetA].count, WalkerAMark);
        walkers(f.walkersB, FrameSets[WalkerSetB].count, WalkerBMark);
        auto robots = [](FrameSequence& seq, int32_t count, uint32_t fill) {
            seq.assign(static_cast<size_t>(count) + 1, 0);
            for (int32_t i = 1; i <= count; i++)
                seq[static_cast<size_t>(i)] = MakeFrame(8, 8, fill + static_cast<uint32_t>(i));
        };
        robots(f.searching, FrameSets[RobotSearchingSet].count, SearchingFill);
        robots(f.pointing, FrameSets[RobotPointingSet].count, PointingFill);
        robots(f.typing, FrameSets[RobotTypingSet].count, TypingFill);
        return f;
    }();
    return frames;
}

using Snapshot = std::vector<uint32_t>;

class ComposedFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildFontsOnce(); }

    // Frames are installed before CreateCanvas because the canvas is sized from walker frame 1:
    // 384 x 336 gives 179 x 43 cells, the 1432 x 688 canvas. The values set after
    // SetStartingValues replace its own.
    void SetUp() override {
        SetClock(500.0);
        DrainKeys();
        const Frames& f = TestFrames();
        WalkerFramesA = f.walkersA;
        WalkerFramesB = f.walkersB;
        RobotSearchingFrames = f.searching;
        RobotPointingFrames = f.pointing;
        RobotTypingFrames = f.typing;
        CreateCanvas();
        SelectScreen(Canvas);
        SetStartingValues();
        SwatchColor = 1;
        TickerOffset = -1432;
        MaxFps = 0;
        // 1149, the walker x from which the expected marks in LayerByLayer are derived.
        WalkerX = 3 * 383;
        // The three robot counters start at their sequences' last frames, 31, 21 and 26, so one
        // DrawAnimations wraps them to 1.
        FrameCounters = {19, 1, 7, 9, 2, 16, 31, 21, 26};
    }
    void TearDown() override {
        screen::SetErrorDecision({});
        screen::SetTimeSource({});
    }

    // Returns a copy of the canvas pixels, so later drawing leaves the snapshot as it was.
    static Snapshot Take() { return screen::FindImage(Canvas)->argb; }
    static uint32_t Px(int32_t x, int32_t y) { return PixelOf(Canvas, x, y); }
    static uint32_t At(const Snapshot& s, int32_t x, int32_t y) {
        // Row-major, with the canvas width 1432 as the stride.
        return s[static_cast<size_t>(y) * 1432 + static_cast<size_t>(x)];
    }

    // An 8 x 16 cell of the built-in font at (x0, y0): set pixels `glyph`, the
    // others `background(x, y)`.
    static void ExpectCell16(int32_t x0, int32_t y0, int32_t code, uint32_t glyph,
                             const std::function<uint32_t(int32_t, int32_t)>& background, const std::string& what) {
        // Counts the mismatched pixels, so a wrong cell gives one failure instead of up to 128.
        int32_t wrong = 0;
        for (int32_t r = 0; r < 16; r++)
            for (int32_t c = 0; c < 8; c++) {
                uint32_t want = BuiltInBit(code, r, c) ? glyph : background(x0 + c, y0 + r);
                if (Px(x0 + c, y0 + r) != want) wrong++;
            }
        EXPECT_EQ(wrong, 0) << what << " at " << x0 << "," << y0 << " code " << code;
    }

    // An 8 x 32 cell of font `font` from its glyph strip.
    static void ExpectCell32(int32_t x0, int32_t y0, int32_t font, int32_t code, uint32_t glyph,
                             const std::function<uint32_t(int32_t, int32_t)>& background, const std::string& what) {
        int32_t wrong = 0;
        for (int32_t r = 0; r < 32; r++)
            for (int32_t c = 0; c < 8; c++) {
                uint32_t want = Font32Bit(font, code, r, c) ? glyph : background(x0 + c, y0 + r);
                if (Px(x0 + c, y0 + r) != want) wrong++;
            }
        EXPECT_EQ(wrong, 0) << what << " at " << x0 << "," << y0 << " code " << code;
    }

    // The region [x1, x2] x [y1, y2] still holds what `before` held.
    static void ExpectUnchanged(const Snapshot& before, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                const std::string& what) {
        int32_t wrong = 0;
        for (int32_t y = y1; y <= y2; y++)
            for (int32_t x = x1; x <= x2; x++)
                if (Px(x, y) != At(before, x, y)) wrong++;
        EXPECT_EQ(wrong, 0) << what;
    }

    // The bottom text row shows TickerText drawn at offset d.
    static void ExpectTickerRow(int32_t d) {
        int32_t wrong = 0;
        for (int32_t y = 672; y < 688; y++)
            for (int32_t x = 0; x < 1432; x++) {
                // x - d is the pixel's place in the whole text. With d = -1432, x 0 maps to
                // character 179, the title's first letter, at its column 0.
                int32_t index = (x - d) / 8;
                int32_t code = static_cast<uint8_t>(TickerText[static_cast<size_t>(index)]);
                uint32_t want = BuiltInBit(code, y - 672, (x - d) % 8) ? TickerGlyph : Black;
                if (Px(x, y) != want) wrong++;
            }
        EXPECT_EQ(wrong, 0) << "ticker at offset " << d;
    }
};

// The odd fill shows any pixel left unpainted; glyph 177 must tile the whole canvas every 8
// columns and 16 rows.
TEST_F(ComposedFrame, ShadeBackgroundRepaintsEveryPixel) {
    std::fill(screen::FindImage(Canvas)->argb.begin(), screen::FindImage(Canvas)->argb.end(), 0x12345678u);
    DrawShadeBackground();
    EXPECT_EQ(ShadeChar, 177);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 688; y++)
        for (int32_t x = 0; x < 1432; x++)
            if (Px(x, y) != (BuiltInBit(177, y % 16, x % 8) ? ShadeGlyph : Black)) wrong++;
    EXPECT_EQ(wrong, 0);
}

TEST_F(ComposedFrame, LayerByLayer) {
    DrawShadeBackground();
    const Snapshot shade = Take();
    auto shadeBelow = [&](int32_t x, int32_t y) { return At(shade, x, y); };

    // Palette chart: "COLOR^" and the three digits in every column.
    DrawPaletteChart();
    for (int32_t p = 0; p <= 255; p++) {
        // g picks the upper or lower block of 128 columns and i the column. Each column's 9
        // characters stand one per 16-pixel row: y 16 to 159 for g 0 and y 176 to 319 for g 1.
        int32_t g = p / 128, i = p % 128;
        // Red is 50, green is 2p/3 with the remainder dropped, and blue is p, so p 128 gives 50,
        // 85, 128.
        uint32_t colour =
            0xFF000000u + 50u * 65536u + static_cast<uint32_t>(2 * p / 3) * 256u + static_cast<uint32_t>(p);
        std::string column = "COLOR^" + ZeroPad3(p);
        for (int32_t k = 0; k < 9; k++)
            ExpectCell16(i * 8, (10 * g + 1 + k) * 16, column[static_cast<size_t>(k)], colour, shadeBelow, "chart");
    }
    // The colours the chart's worked examples name.
    auto anyPixel = [](int32_t x0, int32_t y0, uint32_t colour) {
        for (int32_t r = 0; r < 16; r++)
            for (int32_t c = 0; c < 8; c++)
                if (Px(x0 + c, y0 + r) == colour) return true;
        return false;
    };
    EXPECT_TRUE(anyPixel(0, 16, 0xFF320000u));          // p 0: 50, 0, 0
    EXPECT_TRUE(anyPixel(0, 11 * 16, 0xFF325580u));     // p 128: 50, 85, 128
    EXPECT_TRUE(anyPixel(1016, 19 * 16, 0xFF32AAFFu));  // p 255's last "5": 50, 170, 255
    EXPECT_TRUE(anyPixel(1016, 9 * 16, 0xFF32547Fu));   // p 127: 50, 84, 127
    ExpectUnchanged(shade, 0, 0, 1431, 15, "row 1");
    ExpectUnchanged(shade, 0, 160, 1431, 175, "row 11");
    ExpectUnchanged(shade, 0, 320, 1431, 687, "rows 21 on");
    ExpectUnchanged(shade, 1024, 0, 1431, 687, "right of the chart");
    const Snapshot chart = Take();

    // Colour swatch of entry 1.
    DrawColorSwatch();
    // The clock has not moved since SetStartingValues stamped SwatchTime, so entry 1 is not
    // advanced.
    EXPECT_EQ(SwatchColor, 1);
    EXPECT_EQ(RgbText, "R,G,B=000,000,168");
    const std::string line = "COLOR #001 - R,G,B=000,000,168";
    ASSERT_EQ(line.size(), 30u);
    // The same 30-character line fills y 16 to 319 from x 1032 to 1271, each cell on black.
    for (int32_t r = 2; r <= 20; r++)
        for (int32_t k = 0; k < 30; k++)
            ExpectCell16(
                1032 + 8 * k, (r - 1) * 16, line[static_cast<size_t>(k)], 0xFF0000A8u,
                [](int32_t, int32_t) { return Black; }, "swatch");
    ExpectUnchanged(chart, 1272, 0, 1431, 687, "right of the swatch");
    ExpectUnchanged(chart, 1032, 0, 1271, 15, "above the swatch");
    ExpectUnchanged(chart, 1032, 320, 1271, 687, "below the swatch");
    const Snapshot swatch = Take();

    // Palette bands: every colour's bars in its palette colour, opaque.
    DrawPaletteBands();
    for (int32_t p = 0; p <= 255; p++) {
        // Bands fall on y 96 and 256, the rows where the chart's sixth character, '^', was drawn,
        // so they replace it.
        int32_t y0 = p < 128 ? 96 : 256;
        int32_t x0 = 8 * (p % 128);
        int32_t wrong = 0;
        for (int32_t y = y0; y < y0 + 16; y++)
            for (int32_t c = 0; c < 8; c++) {
                // Each band cell has bars at columns 1, 2, 5 and 6, with black between them.
                bool bar = c == 1 || c == 2 || c == 5 || c == 6;
                if (Px(x0 + c, y) != (bar ? screen::DefaultPalette()[static_cast<size_t>(p)] : Black)) wrong++;
            }
        EXPECT_EQ(wrong, 0) << "band cell of colour " << p;
    }
    // Colour 1's cell is x 8 to 15, so its bars are at x 9, 10, 13 and 14.
    for (int32_t x : {9, 10, 13, 14}) EXPECT_EQ(Px(x, 100), 0xFF0000AAu) << x;
    for (int32_t x : {8, 11, 12, 15}) EXPECT_EQ(Px(x, 100), Black) << x;
    for (int32_t x : {1, 2, 5, 6}) EXPECT_EQ(Px(x, 260), 0xFF393971u) << x;
    // Colour 255's whole cell row is expected black, bars included, so these expectations need its
    // default palette entry to be black.
    for (int32_t x = 1016; x <= 1023; x++) EXPECT_EQ(Px(x, 271), Black) << x;
    ExpectUnchanged(swatch, 1024, 96, 1431, 111, "right of the first band");
    ExpectUnchanged(swatch, 1024, 256, 1431, 271, "right of the second band");
    const Snapshot bands = Take();
    auto bandsBelow = [&](int32_t x, int32_t y) { return At(bands, x, y); };

    // Font showcase.
    DrawFontShowcase();
    const std::string caption1 = "Next 3 fonts are 8x(16x2), color #051 (R,G,B=000,252,188), TRANSPARENT:";
    const std::string caption2 = "Next 3 fonts are 8x(16x2), color #046 (R,G,B=124,252,000), OPAQUE:";
    ASSERT_EQ(caption1.size(), 71u);
    ASSERT_EQ(caption2.size(), 66u);
    ASSERT_EQ(AboutText.size(), 173u);
    // RgbText holds the RGB text of the second caption's colour, the last one shown.
    EXPECT_EQ(RgbText, "R,G,B=124,252,000");
    auto blackBelow = [](int32_t, int32_t) { return Black; };
    // Caption 1 and fonts 22 to 24 are drawn transparently over the bands; caption 2 and fonts 25
    // to 27 are drawn on black.
    for (size_t k = 0; k < caption1.size(); k++)
        ExpectCell32(static_cast<int32_t>(8 * k), 512, 22, static_cast<uint8_t>(caption1[k]), Colour51, bandsBelow,
                     "caption 1");
    for (size_t k = 0; k < caption2.size(); k++)
        ExpectCell32(static_cast<int32_t>(8 * k), 352, 26, static_cast<uint8_t>(caption2[k]), Colour46, blackBelow,
                     "caption 2");
    for (int32_t font = 22; font <= 27; font++) {
        // Fonts 22 to 24 go at y 544, 576 and 608; fonts 25 to 27 go at y 384, 416 and 448.
        int32_t y0 = font <= 24 ? 544 + 32 * (font - 22) : 384 + 32 * (font - 25);
        for (size_t k = 0; k < AboutText.size(); k++) {
            int32_t code = static_cast<uint8_t>(AboutText[k]);
            if (font <= 24)
                ExpectCell32(static_cast<int32_t>(8 * k), y0, font, code, Colour51, bandsBelow, "about text");
            else ExpectCell32(static_cast<int32_t>(8 * k), y0, font, code, Colour46, blackBelow, "about text");
        }
        // 173 characters of 8 pixels end at x 1383.
        ExpectUnchanged(bands, 1384, y0, 1431, y0 + 31, "right of the about text");
    }
    ExpectUnchanged(bands, 568, 512, 1431, 543, "right of caption 1");
    ExpectUnchanged(bands, 528, 352, 1431, 383, "right of caption 2");
    ExpectUnchanged(bands, 0, 0, 1431, 351, "above the font showcase");
    const Snapshot fonts = Take();

    // Ticker: the title's first letter at x 0.
    DrawTicker();
    ASSERT_EQ(TickerText.size(), 493u);
    // Characters from 179 on hold the title line, 114 + 3 + 18 = 135 long with MaxFps shown as
    // 000.
    EXPECT_EQ(TickerText.substr(179, 114 + 3 + 18),
              "Brevolandis; use Alt+Enter to toggle fullscreen/window mode; use 'B' to toggle benchmark/delayed "
              "mode; MAX Speed: 000 Frames-Per-Second");
    // DrawTicker draws at the stored offset, -1432, then moves it one pixel left.
    EXPECT_EQ(TickerOffset, -1433);
    ExpectTickerRow(-1432);
    ExpectUnchanged(fonts, 0, 0, 1431, 671, "above the ticker");
    const Snapshot ticker = Take();

    // Animations: walkers with the counters' frames, robots at 0, 960 and 480.
    DrawAnimations();
    struct Mark {
        int32_t x, y;
        uint32_t colour;
    };
    // The upper walkers at y 0 sit at WalkerX - 383, - 766 and - 1149, that is 766, 383 and 0,
    // with counters 0 to 2. The lower walkers at y 336 sit at 1149, 766 and 383, with counters 3
    // to 5. Adding the mark's (100, 100) gives these points.
    const Mark marks[] = {{866, 100, WalkerAMark + 19}, {483, 100, WalkerAMark + 1}, {100, 100, WalkerAMark + 7},
                          {1249, 436, WalkerBMark + 9}, {866, 436, WalkerBMark + 2}, {483, 436, WalkerBMark + 16}};
    Snapshot expected = ticker;
    for (const Mark& m : marks)
        for (int32_t d = 0; d < 4; d++)
            expected[static_cast<size_t>(m.y + d / 2) * 1432 + static_cast<size_t>(m.x + d % 2)] = m.colour;
    // The robots at y 0 show frames 31, 21 and 26, from counters 6 to 8.
    const std::pair<int32_t, uint32_t> robots[] = {
        {0, SearchingFill + 31}, {960, PointingFill + 21}, {480, TypingFill + 26}};
    for (const auto& [x0, colour] : robots)
        for (int32_t y = 0; y < 8; y++)
            for (int32_t x = x0; x < x0 + 8; x++)
                expected[static_cast<size_t>(y) * 1432 + static_cast<size_t>(x)] = colour;
    // Everything else, under the walkers' transparent pixels too, is as it was.
    EXPECT_TRUE(Take() == expected);
    EXPECT_EQ(WalkerX, 3 * 383 + 6);
    // Every counter went up by one: walker A's counter 0 wraps from 19 to 1, and the robots'
    // counters wrap from their last frames to 1.
    EXPECT_EQ(FrameCounters, (std::array<int32_t, 9>{1, 2, 8, 10, 3, 17, 1, 1, 1}));
    const Snapshot animations = Take();
    auto animationsBelow = [&](int32_t x, int32_t y) { return At(animations, x, y); };

    // Shade label in 8x32 columns 162 to 170.
    DrawShadeLabel();
    const std::string label = "ASCII:177";
    // x 1288 is column 161 counted from 0, and the 9 characters end at x 1359.
    for (size_t k = 0; k < label.size(); k++)
        ExpectCell32(1288 + static_cast<int32_t>(8 * k), 0, 22, static_cast<uint8_t>(label[k]), Colour51,
                     animationsBelow, "label");
    ExpectUnchanged(animations, 0, 32, 1431, 687, "below the label");
    ExpectUnchanged(animations, 1360, 0, 1431, 31, "right of the label");
    ExpectUnchanged(animations, 0, 0, 1287, 31, "left of the label");
}

// One stepping case: before and after are the stepped value, clock is the timer during the draw,
// and gapAboveLimit is how far beyond the limit the stamp lies.
struct TimedStepCase {
    const char* name;
    int32_t before;
    double gapAboveLimit;  // 0: exactly the limit
    double clock;          // the timer when the step runs
    bool advances;
    int32_t after;
};

void PrintTo(const TimedStepCase& c, std::ostream* os) { *os << c.name; }

// `limit` seconds plus `gap` before the timer's current value.
float StampBefore(double gapAboveLimit, float limit) {
    float now = TimerSeconds();
    // now - limit alone is exactly the limit. nextafter makes the stamp at least one float step
    // older, because at 500 a float step is about 3e-5 and a gap of 1e-6 would otherwise round
    // away.
    float stamp = now - limit;
    if (gapAboveLimit > 0)
        stamp = std::min(std::nextafter(stamp, 0.0f), static_cast<float>(now - limit - gapAboveLimit));
    return stamp;
}

class ShadeStep : public ComposedFrame, public ::testing::WithParamInterface<TimedStepCase> {};

TEST_P(ShadeStep, AdvancesOnlyAfterMoreThanFourSeconds) {
    const TimedStepCase& c = GetParam();
    SetClock(c.clock);
    ShadeChar = c.before;
    // A clock below 1 with a stamp of 86000, later than the clock, must not step.
    ShadeTime = c.clock < 1 ? 86000.0f : StampBefore(c.gapAboveLimit, 4.0f);
    float stamp = ShadeTime;
    DrawShadeBackground();
    EXPECT_EQ(ShadeChar, c.after);
    if (c.advances) EXPECT_EQ(ShadeTime, static_cast<float>(TimerSeconds(0.1)));
    else EXPECT_EQ(ShadeTime, stamp);
    ExpectCell16(
        8, 16, c.after, ShadeGlyph, [](int32_t, int32_t) { return Black; }, "shade cell");
}

// The shade steps 176, 177, 178 and then back to 176, and a 1000-second gap still gives only one
// step.
INSTANTIATE_TEST_SUITE_P(Cases, ShadeStep,
                         ::testing::Values(TimedStepCase{"ExactlyFour", 177, 0, 500, false, 177},
                                           TimedStepCase{"JustOverFour", 177, 1e-6, 500, true, 178},
                                           TimedStepCase{"LongGapOneStep", 176, 1000, 5000, true, 177},
                                           TimedStepCase{"WrapsAfter178", 178, 0.5, 500, true, 176},
                                           TimedStepCase{"178StaysWithoutAdvance", 178, 0, 500, false, 178},
                                           TimedStepCase{"AfterMidnight", 177, 0, 0.5, false, 177}),
                         [](const ::testing::TestParamInfo<TimedStepCase>& info) {
                             return std::string(info.param.name);
                         });

class SwatchStep : public ComposedFrame, public ::testing::WithParamInterface<TimedStepCase> {};

TEST_P(SwatchStep, AdvancesOnlyAfterMoreThanTwoSeconds) {
    const TimedStepCase& c = GetParam();
    DrawShadeBackground();
    SetClock(c.clock);
    SwatchColor = c.before;
    SwatchTime = c.clock < 1 ? 86000.0f : StampBefore(c.gapAboveLimit, 2.0f);
    float stamp = SwatchTime;
    DrawColorSwatch();
    EXPECT_EQ(SwatchColor, c.after);
    if (c.advances) EXPECT_EQ(SwatchTime, static_cast<float>(TimerSeconds(0.1)));
    else EXPECT_EQ(SwatchTime, stamp);
    // The line names the entry now shown ("COLOR #" then its number).
    std::string n = ZeroPad3(c.after);
    // The digits are drawn in the entry's colour from PaletteRgb rows 1 to 3. Columns 7 to 9 of
    // the line are x 1088 to 1111.
    uint32_t colour = Rgb32(PaletteRgb[1][c.after], PaletteRgb[2][c.after], PaletteRgb[3][c.after]);
    for (int32_t k = 0; k < 3; k++)
        ExpectCell16(
            1032 + 8 * (7 + k), 16, n[static_cast<size_t>(k)], colour, [](int32_t, int32_t) { return Black; },
            "swatch number");
}

// Entries run 0 to 255 and wrap to 0. As with the shade, a long gap gives only one step.
INSTANTIATE_TEST_SUITE_P(Cases, SwatchStep,
                         ::testing::Values(TimedStepCase{"ExactlyTwo", 1, 0, 500, false, 1},
                                           TimedStepCase{"JustOverTwo", 1, 1e-6, 500, true, 2},
                                           TimedStepCase{"LongGapOneStep", 40, 1000, 5000, true, 41},
                                           TimedStepCase{"WrapsAfter255", 255, 0.5, 500, true, 0},
                                           TimedStepCase{"AfterMidnight", 9, 0, 0.5, false, 9}),
                         [](const ::testing::TestParamInfo<TimedStepCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ComposedFrame, Rgb32ClampsEachComponent) {
    EXPECT_EQ(Rgb32(50, 170, 255), 0xFF32AAFFu);
    // Each component is clamped to 0 to 255: -5 becomes 0 and 300 becomes 255.
    EXPECT_EQ(Rgb32(-5, 300, 0), 0xFF00FF00u);
    EXPECT_EQ(Rgb32(0, 0, 168), 0xFF0000A8u);
}

struct TickerCase {
    int32_t maxFps;
    int32_t offsetBefore;
    int32_t drawnAt;
};

void PrintTo(const TickerCase& c, std::ostream* os) { *os << "MaxFps" << c.maxFps << "_offset" << c.offsetBefore; }

class TickerCycle : public ComposedFrame, public ::testing::WithParamInterface<TickerCase> {};

TEST_P(TickerCycle, RunsFromZeroToTheTextsEndAndStartsAgain) {
    const TickerCase& c = GetParam();
    MaxFps = c.maxFps;
    TickerOffset = c.offsetBefore;
    DrawTicker();
    // 179 + 179 characters around the 132 of the title and the MaxFps digits: 493 with "000" and
    // 494 with "1000".
    EXPECT_EQ(TickerText.size(), static_cast<size_t>(2 * 179 + 114 + ZeroPad3(c.maxFps).size() + 18));
    // The last offset drawn is -(493 - 179) x 8 = -2512, so -2513 starts again at 0. With MaxFps
    // 1000 the text is one character longer and the end is -2520.
    EXPECT_EQ(TickerOffset, c.drawnAt - 1);
    ExpectTickerRow(c.drawnAt);
}

// With 179 columns and MaxFps below 1000 a cycle takes 2513 frames (offsets 0 to -2512).
INSTANTIATE_TEST_SUITE_P(Offsets, TickerCycle,
                         ::testing::Values(TickerCase{0, 0, 0}, TickerCase{0, -1, -1}, TickerCase{0, -2512, -2512},
                                           TickerCase{0, -2513, 0}, TickerCase{42, -100, -100},
                                           TickerCase{1000, -2520, -2520}, TickerCase{1000, -2521, 0}));

TEST_F(ComposedFrame, TickerAtBothEndsOfTheCycleShowsOnlyBlanks) {
    // Offset 0 shows characters 0 to 178, and -2512 shows characters 314 to 492; none of them may
    // light a pixel.
    for (int32_t offset : {0, -2512}) {
        TickerOffset = offset;
        DrawTicker();
        int32_t lit = 0;
        for (int32_t y = 672; y < 688; y++)
            for (int32_t x = 0; x < 1432; x++)
                if (Px(x, y) != Black) lit++;
        EXPECT_EQ(lit, 0) << offset;
    }
}

TEST_F(ComposedFrame, CountersWrapAtTheirSequencesEnds) {
    // One below the wrap for the walkers' 19 frames, and the robots one below their last frames.
    FrameCounters = {19, 19, 19, 19, 19, 19, 30, 20, 25};
    DrawAnimations();
    EXPECT_EQ(FrameCounters, (std::array<int32_t, 9>{1, 1, 1, 1, 1, 1, 31, 21, 26}));
    DrawAnimations();
    EXPECT_EQ(FrameCounters, (std::array<int32_t, 9>{2, 2, 2, 2, 2, 2, 1, 1, 1}));
    // The robot drawn before the wrap is the sequence's last frame.
    EXPECT_EQ(Px(0, 0), SearchingFill + 31);
    EXPECT_EQ(Px(960, 0), PointingFill + 21);
    EXPECT_EQ(Px(480, 0), TypingFill + 26);
}

// The counts come from FrameSets alone: a set cut shorter there wraps its
// counters sooner, and no frame past a sequence's end is ever drawn.
TEST_F(ComposedFrame, EveryCounterWrapsAtTheCountOfItsSetInTheTable) {
    // Counters 0 to 2 use WalkerFramesA, 3 to 5 use WalkerFramesB, and 6 to 8 use the three
    // robots.
    const std::array<const FrameSequence*, 9> sequences = {
        &WalkerFramesA, &WalkerFramesA,        &WalkerFramesA,       &WalkerFramesB,    &WalkerFramesB,
        &WalkerFramesB, &RobotSearchingFrames, &RobotPointingFrames, &RobotTypingFrames};
    // CounterSets maps each of the nine counters to its FrameSets entry, so each counter starts at
    // its set's last frame.
    for (size_t k = 0; k < FrameCounters.size(); k++) FrameCounters[k] = FrameSets[CounterSets[k]].count;
    DrawAnimations();
    EXPECT_EQ(FrameCounters, (std::array<int32_t, 9>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Px(0, 0), SearchingFill + static_cast<uint32_t>(FrameSets[RobotSearchingSet].count));
    EXPECT_EQ(Px(960, 0), PointingFill + static_cast<uint32_t>(FrameSets[RobotPointingSet].count));
    EXPECT_EQ(Px(480, 0), TypingFill + static_cast<uint32_t>(FrameSets[RobotTypingSet].count));
    // From the starting values through two cycles of the longest set, every
    // counter names a frame of its own sequence.
    SetStartingValues();
    // 62 frames, twice the longest set's 31.
    for (int32_t frame = 0; frame < 2 * FrameSets[RobotSearchingSet].count; frame++) {
        for (size_t k = 0; k < FrameCounters.size(); k++) {
            ASSERT_GE(FrameCounters[k], 1) << "counter " << k;
            ASSERT_LE(FrameCounters[k], FrameSets[CounterSets[k]].count) << "counter " << k;
            // Staying below size() means staying inside the count + 1 entries, never past the
            // sequence.
            ASSERT_LT(static_cast<size_t>(FrameCounters[k]), sequences[k]->size()) << "counter " << k;
        }
        DrawAnimations();
    }
}

struct MissingFrameCase {
    const char* name;
    FrameSequence* sequence;
    size_t entry;
    size_t errors;
};

void PrintTo(const MissingFrameCase& c, std::ostream* os) { *os << c.name; }

class MissingFrame : public ComposedFrame, public ::testing::WithParamInterface<MissingFrameCase> {};

TEST_P(MissingFrame, ReportsInvalidHandleAndTheFrameGoesOn) {
    const MissingFrameCase& c = GetParam();
    // No counter is at its wrap, so each one only goes up by one.
    FrameCounters = {2, 3, 4, 5, 6, 7, 1, 1, 1};
    (*c.sequence)[c.entry] = -1;
    // With the yes answer, each report lets the frame go on, so the later drawing still happens.
    AnswerYesToErrors();
    DrawAnimations();
    DrawShadeLabel();
    EXPECT_EQ(ReportedErrors, std::vector<int32_t>(c.errors, 258));
    EXPECT_EQ(FrameCounters, (std::array<int32_t, 9>{3, 4, 5, 6, 7, 8, 2, 2, 2}));
    EXPECT_EQ(WalkerX, 3 * 383 + 6);
    // The typing robot, drawn last, is there.
    EXPECT_EQ(Px(480, 0), TypingFill + 1);
}

INSTANTIATE_TEST_SUITE_P(Entries, MissingFrame,
                         ::testing::Values(MissingFrameCase{"LowerWalkerFrame", &WalkerFramesB, 5, 1},
                                           // Both sizes of frame 1 and the copy of it.
                                           MissingFrameCase{"RobotFrameOne", &RobotPointingFrames, 1, 3},
                                           // The lower row's height is read three times.
                                           MissingFrameCase{"UpperWalkerFrameOne", &WalkerFramesA, 1, 3}),
                         [](const ::testing::TestParamInfo<MissingFrameCase>& info) {
                             return std::string(info.param.name);
                         });

struct PassCase {
    int32_t endAfterStart;
    int32_t frames;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << "endAtStartPlus" << c.endAfterStart; }

class PassWalk : public ComposedFrame, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassWalk, SevenPixelsPerFrame) {
    DelayedMode = False;
    TitleTime = TimerSeconds();  // not due: the title and MaxFps stay
    WalkerStartX = -383;
    WalkerEndX = -383 + GetParam().endAfterStart;
    FrameCounters = {1, 12, 7, 9, 2, 16, 1, 1, 1};
    RunPass();
    int32_t frames = GetParam().frames;
    EXPECT_EQ(FrameCount, frames);
    EXPECT_EQ(WalkerX, -383 + 7 * frames);
    // Counter 0 starts at 1 and goes up once per frame, staying below its wrap at 19 in every case
    // here.
    EXPECT_EQ(FrameCounters[0], 1 + frames);
    // MaxFps stays 0 because the title is not due.
    EXPECT_EQ(MaxFps, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, PassWalk,
                         ::testing::Values(PassCase{0, 1}, PassCase{6, 1}, PassCase{7, 2}, PassCase{13, 2},
                                           PassCase{14, 3}));

TEST_F(ComposedFrame, AFullPassOfTheRealGeometryHas424Frames) {
    DelayedMode = False;
    TitleTime = TimerSeconds();
    // The starting values for the real 384-wide frame are -(384 - 1) and 2581.
    ASSERT_EQ(WalkerStartX, -383);
    ASSERT_EQ(WalkerEndX, 2581);
    RunPass();
    EXPECT_EQ(FrameCount, 424);
    // The last frame drew at -383 + 7 x 423 = 2578, the last x not above 2581.
    EXPECT_EQ(WalkerX, 2578 + 7);
}

struct EscCase {
    const char* name;
    std::string key;
    int status;
};

void PrintTo(const EscCase& c, std::ostream* os) { *os << c.name; }

class EscInAPass : public ComposedFrame, public ::testing::WithParamInterface<EscCase> {};

// On a canvas too small for the chart any drawing raises an error, and the
// error ends with status 3: only a key step that ends first gives 0.
TEST_P(EscInAPass, EndsBeforeTheFrameIsDrawn) {
    // The body runs in a child process, so changing Canvas there leaves the other tests alone. An
    // error exits with 3 and a return from RunPass with 4, so only an Esc that ends the run gives
    // 0.
    EXPECT_EXIT(
        {
            screen::ForgetRaisedErrors();  // earlier tests' errors are not this run's
            screen::SetErrorDecision([](const screen::ErrorReport&) -> bool { std::_Exit(3); });
            Canvas = MakeFrame(8, 16, 0);
            SelectScreen(Canvas);
            CanvasCols = 1;
            CanvasRows = 1;
            screen::PushKey(GetParam().key);
            RunPass();
            std::_Exit(4);
        },
        ::testing::ExitedWithCode(GetParam().status), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, EscInAPass,
                         ::testing::Values(EscCase{"Esc", "\x1b", 0}, EscCase{"OtherKey", "x", 3}),
                         [](const ::testing::TestParamInfo<EscCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
