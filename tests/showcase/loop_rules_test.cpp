// The loop's state rules: pass start, keys, frame end and pass end, driven by
// a fake clock and keys pushed into the queue.
#include "showcase_fixture.h"

#include <cmath>

using namespace showcase_test;

namespace {

// Each test starts with the fake clock at 100 seconds and an empty key queue, so no key pushed by
// an earlier test reaches HandleKey.
class LoopRules : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(100.0);
        DrainKeys();
        // Marker values, so a rule that should leave a variable alone shows it.
        DelayedMode = True;
        WalkerStep = 9;
        MaxFps = 55;
        MeasuredFps = -7;
        FrameCount = 1234;
        MeasureStart = 42.0;
        TitleTime = 0;
    }
    // Hands the time source an empty function, so the FakeNow clock installed by SetClock ends
    // with the test.
    void TearDown() override { screen::SetTimeSource({}); }
};

// SetUp leaves DelayedMode True here. In that mode a pass start sets WalkerStep to 6 and MaxFps to
// 0, and it leaves the frame count and MeasureStart at their markers.
TEST_F(LoopRules, PassStartInDelayedModeClearsMaxFps) {
    StartPass();
    EXPECT_EQ(WalkerStep, 6);
    EXPECT_EQ(MaxFps, 0);
    EXPECT_EQ(FrameCount, 1234);
    EXPECT_EQ(MeasureStart, 42.0);
}

TEST_F(LoopRules, PassStartInBenchmarkModeRestartsTheCount) {
    DelayedMode = False;
    SetClock(123.4564);
    // MeasureStart holds the clock to three decimals, so 123.4564 must come back as 123.456 within
    // 1e-9. FrameCount restarts at 0, and MaxFps keeps its marker.
    StartPass();
    EXPECT_EQ(WalkerStep, 6);
    EXPECT_EQ(MaxFps, 55);
    EXPECT_EQ(FrameCount, 0);
    EXPECT_NEAR(MeasureStart, 123.456, 1e-9);
}

TEST_F(LoopRules, NoKeyChangesNothing) {
    // The queue was drained in SetUp, so HandleKey finds no key and every marker must survive.
    HandleKey();
    EXPECT_EQ(DelayedMode, True);
    EXPECT_EQ(WalkerStep, 9);
    EXPECT_EQ(MaxFps, 55);
    EXPECT_EQ(FrameCount, 1234);
}

struct KeyCase {
    const char* name;
    std::string key;
    int32_t modeBefore;
    int32_t modeAfter;
};

// GoogleTest prints a failing parameter through this overload, so it shows the case name instead
// of raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyStep : public LoopRules, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyStep, EveryKeyButEscRestartsTheMeasurementInTheModeNowInForce) {
    const KeyCase& c = GetParam();
    DelayedMode = c.modeBefore;
    // The clock is set to 200.25 so that the benchmark rows can see MeasureStart move from its
    // marker 42 to this time.
    SetClock(200.25);
    screen::PushKey(c.key);
    HandleKey();
    EXPECT_EQ(DelayedMode, c.modeAfter);
    EXPECT_EQ(WalkerStep, 6);
    if (c.modeAfter == True) {
        EXPECT_EQ(MaxFps, 0);
        EXPECT_EQ(FrameCount, 1234);
        EXPECT_EQ(MeasureStart, 42.0);
    } else {
        EXPECT_EQ(MaxFps, 55);
        EXPECT_EQ(FrameCount, 0);
        EXPECT_NEAR(MeasureStart, 200.25, 1e-9);
    }
    // The key that HandleKey read is consumed, so the queue is empty afterwards.
    EXPECT_EQ(ReadKey(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyStep,
    ::testing::Values(KeyCase{"UpperBToBenchmark", "B", True, False},
                      KeyCase{"LowerBToBenchmark", "b", True, False}, KeyCase{"UpperBToDelayed", "B", False, True},
                      KeyCase{"LowerBToDelayed", "b", False, True}, KeyCase{"OtherKeyDelayed", "x", True, True},
                      KeyCase{"OtherKeyBenchmark", "x", False, False},
                      KeyCase{"ExtendedKeyDelayed", std::string("\0H", 2), True, True},
                      KeyCase{"ExtendedKeyBenchmark", std::string("\0H", 2), False, False},
                      // An extended key whose scan code is the letter's code is no letter.
                      KeyCase{"ExtendedKeyWithBCode", std::string("\0B", 2), True, True},
                      KeyCase{"EnterKey", "\r", False, False}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(LoopRules, OnlyTheFirstKeyOfAFrameCountsTheRestIsThrownAway) {
    // Esc and B behind another key neither end the program nor toggle.
    screen::PushKey("x");
    screen::PushKey("\x1b");
    screen::PushKey("B");
    screen::PushKey("b");
    HandleKey();
    EXPECT_EQ(DelayedMode, True);
    EXPECT_EQ(MaxFps, 0);
    EXPECT_EQ(ReadKey(), "");
    // The next frame finds the queue empty.
    MaxFps = 55;
    HandleKey();
    EXPECT_EQ(MaxFps, 55);
}

// A B at the front toggles delayed mode to benchmark mode, and the Esc behind it is discarded, so
// the test process goes on running.
TEST_F(LoopRules, BFollowedByEscTogglesOnceAndGoesOn) {
    screen::PushKey("B");
    screen::PushKey("\x1b");
    HandleKey();
    EXPECT_EQ(DelayedMode, False);
    EXPECT_EQ(ReadKey(), "");
}

TEST_F(LoopRules, EscAsTheFirstKeyEndsTheProgramWithStatus0) {
    // EXPECT_EXIT runs the block in a child process. If HandleKey returned, the child would exit
    // with 7 and the required status 0 would fail.
    EXPECT_EXIT(
        {
            screen::ForgetRaisedErrors();  // earlier tests' errors are not this run's
            screen::PushKey("\x1b");
            screen::PushKey("B");
            HandleKey();
            std::_Exit(7);  // not reached
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LoopRules, FrameEndCountsTheFrameInBothModes) {
    DelayedMode = False;
    // The frame is counted in benchmark mode and in delayed mode alike, 1234 → 1235 → 1236.
    EndFrame();
    EXPECT_EQ(FrameCount, 1235);
    DelayedMode = True;
    EndFrame();
    EXPECT_EQ(FrameCount, 1236);
}

struct MeasureCase {
    int32_t frames;
    double now;
    int32_t fps;
};

void PrintTo(const MeasureCase& c, std::ostream* os) { *os << c.frames << "frames_now" << c.now; }

class Measurement : public LoopRules, public ::testing::WithParamInterface<MeasureCase> {};

// The rate is FrameCount divided by the rounded value of now − MeasureStart + 1. For example, 300
// frames at 102.4 give 3.4 → 3 and 100 fps, and at 101.5 give 2.5 → 2 and 150 fps. TitleTime is
// restamped and the title shows the rate padded to three digits.
TEST_P(Measurement, FramesOverTheRoundedSecondsPlusOne) {
    const MeasureCase& c = GetParam();
    DelayedMode = False;
    FrameCount = c.frames;
    MeasureStart = 100;
    MaxFps = 0;
    SetClock(c.now);
    EndPass();
    EXPECT_EQ(MeasuredFps, c.fps);
    EXPECT_EQ(MaxFps, c.fps);
    EXPECT_EQ(TitleTime, static_cast<float>(TimerSeconds(0.1)));
    EXPECT_EQ(BenchmarkTitle(),
              "Brevolandis; use Alt+Enter to toggle fullscreen/window mode; use 'B' to toggle benchmark/delayed "
              "mode; MAX Speed: " +
                  ZeroPad3(c.fps) + " Frames-Per-Second");
}

// 3.4 rounds to 3, 2.5 to 2 and 3.5 to 4 (halves to even), 1.25 to 1.
INSTANTIATE_TEST_SUITE_P(Examples, Measurement,
                         ::testing::Values(MeasureCase{300, 102.4, 100}, MeasureCase{300, 101.5, 150},
                                           MeasureCase{300, 102.5, 75}, MeasureCase{5, 100.25, 5}));

TEST_F(LoopRules, MaxFpsOnlyGrows) {
    DelayedMode = False;
    FrameCount = 300;
    MeasureStart = 100;
    // Measuring 100 fps against a best of 200 leaves MaxFps at 200, and the title ends with that
    // best.
    MaxFps = 200;
    SetClock(102.4);
    EndPass();
    EXPECT_EQ(MeasuredFps, 100);
    EXPECT_EQ(MaxFps, 200);
    EXPECT_EQ(BenchmarkTitle().substr(BenchmarkTitle().size() - 21), "200 Frames-Per-Second");
}

TEST_F(LoopRules, TitleIsDueOnlyWhenMoreThanOneSecondHasPassed) {
    DelayedMode = False;
    FrameCount = 300;
    MeasureStart = 100;
    MaxFps = 0;
    SetClock(102.4);
    // TitleTime is a float, so the one-second test is made at float precision on this value of t.
    float t = TimerSeconds();
    // Exactly one second: not due, nothing changes.
    TitleTime = t - 1.0f;
    EndPass();
    EXPECT_EQ(MeasuredFps, -7);
    EXPECT_EQ(MaxFps, 0);
    EXPECT_EQ(TitleTime, t - 1.0f);
    // A hair more: due.
    TitleTime = std::nextafter(t - 1.0f, 0.0f);
    EndPass();
    EXPECT_EQ(MeasuredFps, 100);
    EXPECT_EQ(MaxFps, 100);
    EXPECT_EQ(TitleTime, static_cast<float>(TimerSeconds(0.1)));
}

TEST_F(LoopRules, AfterMidnightTheTitleWaitsForTheNextDay) {
    DelayedMode = False;
    FrameCount = 300;
    MeasureStart = 0;
    // At 0.5 s after midnight, the gap to TitleTime 86000 is negative, so the title is not due.
    TitleTime = 86000.0f;
    SetClock(0.5);
    EndPass();
    EXPECT_EQ(MeasuredFps, -7);
    EXPECT_EQ(MaxFps, 55);
    EXPECT_EQ(TitleTime, 86000.0f);
    // The following day, once the timer has passed TitleTime + 1.
    SetClock(86001.5);
    // With the clock at 86001.5, the gap to TitleTime is 1.5 and the title is due. The elapsed
    // time is 2, the divisor is 3 and the rate is 300 / 3 = 100.
    MeasureStart = 85999.5;
    EndPass();
    EXPECT_EQ(MeasuredFps, 100);
    EXPECT_EQ(TitleTime, static_cast<float>(TimerSeconds(0.1)));
}

TEST_F(LoopRules, DelayedModePassEndSetsTheHintTitleAndLeavesTheMeasurement) {
    SetClock(300.04);
    // DelayedMode is still the True marker from SetUp. The pass end only restamps TitleTime and
    // sets the hint title, and it leaves MeasuredFps and MaxFps as they were.
    EndPass();
    EXPECT_EQ(MeasuredFps, -7);
    EXPECT_EQ(MaxFps, 55);
    EXPECT_EQ(TitleTime, static_cast<float>(TimerSeconds(0.1)));
    EXPECT_EQ(DelayedTitle(), "Brevolandis; use 'B' to toggle benchmark/delayed mode");
}

struct BackwardsCase {
    double measureStart;
    double now;
};

void PrintTo(const BackwardsCase& c, std::ostream* os) { *os << "start" << c.measureStart << "_now" << c.now; }

class TimerRunningBackwards : public LoopRules, public ::testing::WithParamInterface<BackwardsCase> {};

// now − start + 1 rounds to 0 in one case and to −99 in the other. With a divisor of 0 or below,
// no rate is stored and MaxFps keeps its marker.
TEST_P(TimerRunningBackwards, PassIsNotMeasured) {
    DelayedMode = False;
    FrameCount = 300;
    MaxFps = 55;
    MeasureStart = GetParam().measureStart;
    SetClock(GetParam().now);
    EndPass();
    EXPECT_EQ(MeasuredFps, -7);
    EXPECT_EQ(MaxFps, 55);
    // The title still shows the best rate so far.
    EXPECT_EQ(TitleTime, static_cast<float>(TimerSeconds(0.1)));
}

// Divisors 0 (0.4 rounds to 0) and -99.
INSTANTIATE_TEST_SUITE_P(Divisors, TimerRunningBackwards,
                         ::testing::Values(BackwardsCase{100.6, 100.0}, BackwardsCase{200.0, 100.0}));

}  // namespace
