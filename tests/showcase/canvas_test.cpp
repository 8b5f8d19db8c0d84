// The canvas sized from the walker frames, the start title and the showcase's
// starting values.
#include "showcase_fixture.h"

using namespace showcase_test;

namespace {

struct CanvasCase {
    int32_t frameWidth, frameHeight;
    int32_t cols, rows;
    int32_t startX, endX;
    const char* title;
};

// gtest names each case by its frame size.
void PrintTo(const CanvasCase& c, std::ostream* os) { *os << c.frameWidth << "x" << c.frameHeight; }

class CanvasSize : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(CanvasSize, FollowsTheWalkerFrame) {
    const CanvasCase& c = GetParam();
    // The canvas is sized from frame 1 of WalkerFramesA, and entry 0 is filler.
    WalkerFramesA = {0, MakeFrame(c.frameWidth, c.frameHeight, 0)};
    CreateCanvas();
    SetStartingValues();
    EXPECT_EQ(FrameLastX, c.frameWidth - 1);
    EXPECT_EQ(FrameLastY, c.frameHeight - 1);
    EXPECT_EQ(CellWidth, 8);
    EXPECT_EQ(CellHeight, 16);
    EXPECT_EQ(CanvasCols, c.cols);
    EXPECT_EQ(CanvasRows, c.rows);
    EXPECT_EQ(PixelSize(Canvas), 4);
    EXPECT_EQ(ImageWidth(Canvas), c.cols * 8);
    EXPECT_EQ(ImageHeight(Canvas), c.rows * 16);
    EXPECT_EQ(WalkerStartX, c.startX);
    EXPECT_EQ(WalkerEndX, c.endX);
    EXPECT_EQ(StartTitle(), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CanvasSize,
    ::testing::Values(
        CanvasCase{384, 336, 179, 43, -383, 2581,
                   "Brevolandis - Canvas: 179x21.5; Font: 8x32; use 'B' to toggle benchmark/delayed mode"},
        CanvasCase{390, 360, 181, 46, -389, 2615,
                   "Brevolandis - Canvas: 181x23; Font: 8x32; use 'B' to toggle benchmark/delayed mode"},
        // 1173 \ 8 drops the remainder.
        CanvasCase{391, 360, 181, 46, -390, 2618,
                   "Brevolandis - Canvas: 181x23; Font: 8x32; use 'B' to toggle benchmark/delayed mode"},
        CanvasCase{5, 7, 36, 1, -4, 300,
                   "Brevolandis - Canvas: 36x.5; Font: 8x32; use 'B' to toggle benchmark/delayed mode"}));

// With frame 1 missing, the rule of the cases above taken with no width or height gives 35 columns
// and 1 row, a 280 x 16 canvas, and FrameLastX and FrameLastY end at -1.
TEST(CanvasSetUp, MissingFrameOneReportsInvalidHandleTwiceAndGoesOn) {
    AnswerYesToErrors();
    WalkerFramesA = {0, -1};
    CreateCanvas();
    // The yes answer is cleared right after the call, so it reaches no later test.
    screen::SetErrorDecision({});
    EXPECT_EQ(ReportedErrors, (std::vector<int32_t>{258, 258}));
    EXPECT_EQ(FrameLastX, -1);
    EXPECT_EQ(FrameLastY, -1);
    EXPECT_EQ(CanvasCols, 35);
    EXPECT_EQ(CanvasRows, 1);
    EXPECT_EQ(ImageWidth(Canvas), 280);
    EXPECT_EQ(ImageHeight(Canvas), 16);
    EXPECT_EQ(StartTitle(), "Brevolandis - Canvas: 35x.5; Font: 8x32; use 'B' to toggle benchmark/delayed mode");
}

TEST(CanvasSetUp, StartingValues) {
    WalkerFramesA = {0, MakeFrame(384, 336, 0)};
    CreateCanvas();
    // Markers that the starting values must replace.
    DelayedMode = False;
    WalkerStep = 0;
    FrameCounters.fill(99);
    ShadeChar = 0;
    // The stored times hold the clock to a tenth of a second, so 1234.5678 becomes 1234.6.
    SetClock(1234.5678);
    SetStartingValues();
    screen::SetTimeSource({});
    EXPECT_EQ(DelayedMode, True);
    EXPECT_EQ(WalkerStep, 6);
    EXPECT_EQ(FrameCounters, (std::array<int32_t, 9>{1, 12, 7, 9, 2, 16, 1, 1, 1}));
    EXPECT_EQ(ShadeChar, 177);
    EXPECT_FLOAT_EQ(SwatchTime, 1234.6f);
    EXPECT_FLOAT_EQ(ShadeTime, 1234.6f);
    EXPECT_FLOAT_EQ(TitleTime, 1234.6f);
}

}  // namespace
