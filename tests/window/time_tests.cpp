/*
 * Tests the screen layer's timing with a fake clock. TimerTest installs a constant time source
 * through SetTimeSource and clears it after each test. The tests cover TimerSeconds' rounding, its
 * wrap at midnight and its tick mode, the slot grid that NextRateSlot keeps in a RateSlot, and the
 * range Delay accepts, with errors read through an ErrorRecorder.
 */
#include "screen/testing.h"
#include "tests/error_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

class TimerTest : public testing::Test {
protected:
    // Clears the fake source after each test, so a constant clock cannot carry into the next one.
    void TearDown() override { screen::SetTimeSource({}); }
    static void Clock(double seconds) {
        screen::SetTimeSource([seconds] { return seconds; });
    }
};

struct RoundingCase {
    double seconds, accuracy, expected;
};

// Halves go to the even multiple: 2.5 gives 2 but 3.5 gives 4; 1.25 at 0.5 is 2.5 steps, so 2
// steps, 1.0.
TEST_F(TimerTest, RoundsHalfToEvenToMultiplesOfTheAccuracy) {
    const RoundingCase cases[] = {
        {2.5, 1, 2},
        {3.5, 1, 4},
        {0.25, 0.5, 0},
        {0.75, 0.5, 1},
        {1.25, 0.5, 1},
        {1.3, 0.5, 1.5},
        {100.24, 0.1, 100.2},
        {100.26, 0.1, 100.3},
        {123.4564, 0.001, 123.456},
        {123.4566, 0.001, 123.457},
        {45296.0, 0.1, 45296.0},
        {0, 0.1, 0},
    };
    for (const auto& c : cases) {
        Clock(c.seconds);
        EXPECT_NEAR(TimerSeconds(c.accuracy), c.expected, 1e-9) << c.seconds << " to " << c.accuracy;
    }
}

TEST_F(TimerTest, GivesAMultipleOfTheAccuracyAsADouble) {
    Clock(37.123456);
    const double t = TimerSeconds(0.001);
    // Exact comparison: the result must be the rounded step count times the accuracy, 37123 *
    // 0.001, not some other nearby double.
    EXPECT_DOUBLE_EQ(t, std::nearbyint(37123.456) * 0.001);
}

TEST_F(TimerTest, RoundingUpToMidnightWrapsToZero) {
    // At 0.1, 86399.96 rounds to 86400.0, a whole day, which wraps to 0; 86399.94 rounds down to
    // 86399.9 and stays.
    Clock(86399.96);
    EXPECT_EQ(TimerSeconds(0.1), 0.0);
    Clock(86399.94);
    EXPECT_NEAR(TimerSeconds(0.1), 86399.9, 1e-6);
}

TEST_F(TimerTest, NoAccuracyGivesThePlainReading) {
    Clock(12.345678);
    EXPECT_EQ(TimerSeconds(0.0), 12.345678);
}

// Ticks are truncated: 0.05 s is 0.91 ticks, so 0, and 0.055 s is 1.001, so 1; the result is the
// float of ticks / 18.2.
TEST_F(TimerTest, WithoutAccuracyMovesInTicksOf18Point2PerSecond) {
    struct Case {
        double seconds;
        int ticks;
    } cases[] = {{0, 0}, {0.05, 0}, {0.055, 1}, {1.0, 18}, {10.0, 182}, {86399.99, 1572479}};
    for (const auto& c : cases) {
        Clock(c.seconds);
        EXPECT_EQ(TimerSeconds(), static_cast<float>(c.ticks / 18.2)) << c.seconds;
    }
}

TEST_F(TimerTest, RealClockStaysWithinADay) {
    // Uses the real clock, so only the range can be checked.
    const double t = TimerSeconds(0.001);
    EXPECT_GE(t, 0.0);
    EXPECT_LT(t, 86400.0);
}

// ---- LimitRate slots ------------------------------------------------------------

struct RateCall {
    double now;
    double waitUntil;  // what the call waits for
    double slot;       // the slot afterwards
};

// Feeds the calls in order into one RateSlot, checking the time each call returns to wait until
// and the slot stored afterwards.
void RunRate(int perSecond, const std::vector<RateCall>& calls) {
    screen::RateSlot rate;
    for (size_t i = 0; i < calls.size(); ++i) {
        const double until = screen::NextRateSlot(rate, calls[i].now, perSecond);
        EXPECT_DOUBLE_EQ(until, calls[i].waitUntil) << "call " << i;
        EXPECT_DOUBLE_EQ(rate.slot, calls[i].slot) << "call " << i;
    }
}

TEST(LimitRateSlots, FirstCallOnlyRecords) { RunRate(4, {{10.0, 10.0, 10.0}}); }

TEST(LimitRateSlots, EarlyCallsWaitForTheNextSlot) {
    // At 4 per second the interval is 0.25: a call at 10.0625 waits for 10.25, which becomes the
    // slot.
    RunRate(4, {{10.0, 10.0, 10.0}, {10.0625, 10.25, 10.25}, {10.25, 10.5, 10.5}, {10.5, 10.75, 10.75}});
}

TEST(LimitRateSlots, CallExactlyOnTheSlotDoesNotWait) { RunRate(4, {{10.0, 10.0, 10.0}, {10.25, 10.25, 10.25}}); }

// The slot becomes 10.25, not the call time, so the early call at 10.3 waits for 10.5 on the old
// grid.
TEST(LimitRateSlots, SlightlyLateCallKeepsTheGrid) {
    // 31.25 ms late: the slot moves on by one interval, no wait.
    RunRate(4, {{10.0, 10.0, 10.0}, {10.28125, 10.28125, 10.25}, {10.3, 10.5, 10.5}});
}

// The call at 10.3125 becomes the slot itself, so the next call at 10.375 waits for 10.5625.
TEST(LimitRateSlots, MuchLaterCallRestartsFromNow) {
    // 62.5 ms late: the grid restarts at the call.
    RunRate(4, {{10.0, 10.0, 10.0}, {10.3125, 10.3125, 10.3125}, {10.375, 10.5625, 10.5625}});
}

TEST(LimitRateSlots, ThousandPerSecondWaitsAMillisecond) {
    screen::RateSlot rate;
    screen::NextRateSlot(rate, 5.0, 1000);
    // The interval is 0.001 s, so a call 0.2 ms after the first waits until 5.001.
    EXPECT_NEAR(screen::NextRateSlot(rate, 5.0002, 1000), 5.001, 1e-12);
}

// Rate 0 gives back `now` and leaves the slot unstarted; rate -5 gives back `now` and keeps the
// earlier slot of 4.0.
TEST(LimitRateSlots, NonPositiveRateNeitherWaitsNorRecords) {
    screen::RateSlot rate;
    EXPECT_EQ(screen::NextRateSlot(rate, 3.0, 0), 3.0);
    EXPECT_FALSE(rate.started);
    screen::NextRateSlot(rate, 4.0, 2);
    EXPECT_EQ(screen::NextRateSlot(rate, 4.1, -5), 4.1);
    EXPECT_EQ(rate.slot, 4.0);
}

// ---- Delay's range ------------------------------------------------------------------

class DelayTest : public testing::Test {
protected:
    ErrorRecorder recorder;
    // The error numbers raised so far.
    std::vector<int32_t>& raised = recorder.numbers;
};

TEST_F(DelayTest, RefusesNegativeTooLongAndNotANumber) {
    for (double seconds : {-0.001, -1.0, 2147483.648, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
        // Cleared for each value, so each one must raise error 5 exactly once.
        raised.clear();
        Delay(seconds);
        EXPECT_EQ(raised, std::vector<int32_t>{5}) << seconds;
    }
}

TEST_F(DelayTest, AcceptsZeroAndShortDelays) {
    Delay(0);
    Delay(0.001);
    EXPECT_TRUE(raised.empty());
}

}  // namespace
