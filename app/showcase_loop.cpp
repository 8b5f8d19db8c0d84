// The showcase loop: passes of the walkers, keys, the two run modes, the
// frame-rate measurement and the titles.
#include "app/showcase.h"

#include "fonts/fonts.h"

int32_t DelayedMode;
int32_t WalkerStep, WalkerStartX, WalkerEndX, WalkerX;
std::array<int32_t, 9> FrameCounters;
float SwatchTime, ShadeTime, TitleTime;
int32_t ShadeChar, SwatchColor, TickerOffset, MaxFps, MeasuredFps, FrameCount;
double MeasureStart;

namespace {

// Every key but Esc restarts the measurement in the mode now in force.
void RestartMeasurement() {
    WalkerStep = 6;
    if (DelayedMode != False) {
        MaxFps = 0;
    } else {
        FrameCount = 0;
        MeasureStart = TimerSeconds(0.001);
    }
}

}  // namespace

std::string DelayedTitle() { return "Brevolandis; use 'B' to toggle benchmark/delayed mode"; }

std::string BenchmarkTitle() {
    return "Brevolandis; use Alt+Enter to toggle fullscreen/window mode; use 'B' to toggle "
           "benchmark/delayed mode; MAX Speed: " +
           ZeroPad3(MaxFps) + " Frames-Per-Second";
}

void StartPass() { RestartMeasurement(); }

void HandleKey() {
    std::string key = ReadKey();
    if (key.empty()) return;
    if (key == "\x1b") EndProgram();
    if (key == "B" || key == "b") DelayedMode = ~DelayedMode;
    RestartMeasurement();
    // Only the first key of a frame counts; an Esc or B behind it is dropped.
    while (!ReadKey().empty()) {}
}

void DrawFrame() {
    DrawShadeBackground();
    DrawPaletteChart();
    DrawColorSwatch();
    DrawPaletteBands();
    DrawFontShowcase();
    DrawTicker();
    DrawAnimations();
    DrawShadeLabel();
}

void EndFrame() {
    PresentFrame();
    FrameCount = FrameCount + 1;
    if (DelayedMode != False) Delay(0.06);
}

void EndPass() {
    if (static_cast<double>(TimerSeconds()) - static_cast<double>(TitleTime) > 1) {
        if (DelayedMode != False) {
            SetTitle(DelayedTitle());
        } else {
            double now = TimerSeconds(0.001);
            int64_t seconds = RoundHalfEven(now + 1 - MeasureStart);
            // Only a timer running backwards gives no positive divisor: that
            // pass is not measured.
            if (seconds > 0) {
                MeasuredFps = static_cast<int32_t>(FrameCount / seconds);
                if (MeasuredFps > MaxFps) MaxFps = MeasuredFps;
            }
            SetTitle(BenchmarkTitle());
        }
        TitleTime = static_cast<float>(TimerSeconds(0.1));
    }
    LimitRate(1000);
}

void RunPass() {
    StartPass();
    int64_t passEnd = WalkerEndX;
    WalkerX = WalkerStartX;
    while (int64_t{WalkerX} <= passEnd) {
        HandleKey();
        DrawFrame();
        EndFrame();
        WalkerX = static_cast<int32_t>(int64_t{WalkerX} + 1);
    }
    EndPass();
}

[[noreturn]] void RunShowcase() {
    for (;;) RunPass();
}
