// The clock: seconds since local midnight, delays and rate limiting.
#include "screen/window_internal.h"
#include "screen/testing.h"

#include <cmath>
#include <ctime>
#include <functional>
#include <mutex>
#include <utility>

namespace screen {
namespace {

// Midnight wraps: RoundToAccuracy turns a rounded reading of this many seconds or more into 0.
constexpr double SecondsPerDay = 86400.0;
// TickSeconds floors a reading to a whole multiple of 1 / this value; for example, 1.0 s gives
// floor(18.2) = 18 ticks, which is 0.989 s.
constexpr double TicksPerSecond = 18.2;
// Delay refuses any request longer than this, as well as negative and NaN requests.
constexpr double LongestDelay = 2147483.647;
// A LimitRate call at most this late keeps to the slot grid.
constexpr double RateSlack = 0.032;

std::mutex timeSourceMutex;
// When empty, readings come from the local wall clock; it is set or replaced only through
// SetTimeSource.
std::function<double()> timeSource;

// Remembers the last slot handed out, so that successive LimitRate calls space themselves from it
// rather than from each call's own time.
RateSlot limitRateSlot;  // program thread only

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Turns a MonotonicSeconds reading back into a steady_clock time point, so a slot computed in
// seconds can be given to SleepUntil.
std::chrono::steady_clock::time_point MonotonicTimePoint(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

double LocalClockSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t whole = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&whole, &local);
    // to_time_t drops the sub-second part, and this recovers it; if the conversion rounded up
    // instead, the difference comes out negative and is clamped to 0.
    double fraction = std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(whole)).count();
    if (fraction < 0) fraction = 0;
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace

void SetTimeSource(std::function<double()> secondsSinceMidnight) {
    std::lock_guard lock(timeSourceMutex);
    timeSource = std::move(secondsSinceMidnight);
}

double SecondsSinceMidnight() {
    std::function<double()> source;
    {
        std::lock_guard lock(timeSourceMutex);
        // The source is copied under the lock and called after it is released, so a slow source
        // never holds the mutex and SetTimeSource can swap it meanwhile.
        source = timeSource;
    }
    return source ? source() : LocalClockSinceMidnight();
}

double RoundToAccuracy(double seconds, double accuracy) {
    // Nothing to round to: the plain reading.
    if (accuracy == 0 || !std::isfinite(accuracy)) return seconds;
    // nearbyint rounds half to even in the default rounding mode.
    double rounded = std::nearbyint(seconds / accuracy) * accuracy;
    // Rounding can reach the next day: 86399.6 s at accuracy 1 rounds to 86400, which becomes 0.
    if (rounded >= SecondsPerDay) rounded = 0;
    return rounded;
}

float TickSeconds(double seconds) {
    return static_cast<float>(std::floor(seconds * TicksPerSecond) / TicksPerSecond);
}

double NextRateSlot(RateSlot& rate, double now, int32_t perSecond) {
    // A rate of zero or less never waits and leaves the slot untouched.
    if (perSecond <= 0) return now;
    // The first call only sets the grid's start and does not wait.
    if (!rate.started) {
        rate.started = true;
        rate.slot = now;
        return now;
    }
    const double due = rate.slot + 1.0 / perSecond;
    if (now <= due) {
        rate.slot = due;
        return due;
    }
    rate.slot = now - due <= RateSlack ? due : now;
    return now;
}

}  // namespace screen

double TimerSeconds(double accuracy) { return screen::RoundToAccuracy(screen::SecondsSinceMidnight(), accuracy); }

float TimerSeconds() { return screen::TickSeconds(screen::SecondsSinceMidnight()); }

void Delay(double seconds, SrcLoc loc) {
    // Written so that NaN is refused too.
    if (!(seconds >= 0 && seconds <= screen::LongestDelay)) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return;
    }
    // Runs before sleeping, so a closed window ends the program here and a held-back auto refresh
    // is shown before the pause.
    screen::CheckWindowEvents();
    screen::SleepUntil(
        std::chrono::steady_clock::now() +
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

void LimitRate(int32_t perSecond) {
    screen::CheckWindowEvents();
    const double now = screen::MonotonicSeconds();
    const double until = screen::NextRateSlot(screen::limitRateSlot, now, perSecond);
    // When the slot is already past, LimitRate returns without sleeping, although it has still
    // checked window events.
    if (until > now) screen::SleepUntil(screen::MonotonicTimePoint(until));
}
