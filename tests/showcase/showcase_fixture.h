// Shared helpers of the showcase tests: a fake clock, the key queue, the
// start-up pieces the frame needs, and small frame images made in memory.
#pragma once

#include "app/program.h"
#include "app/showcase.h"
#include "fonts/fonts.h"
#include "fonts/glyph_data.h"
#include "screen/testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace showcase_test {

// Seconds since midnight that TimerSeconds reports while a test runs.
inline double FakeNow = 0;

inline void SetClock(double seconds) {
    FakeNow = seconds;
    screen::SetTimeSource([] { return FakeNow; });
}

inline void DrainKeys() {
    while (!ReadKey().empty()) {}
}

// Error numbers reported while the answer is Yes (go on).
inline std::vector<int32_t> ReportedErrors;

inline void AnswerYesToErrors() {
    ReportedErrors.clear();
    screen::SetErrorDecision([](const screen::ErrorReport& report) {
        ReportedErrors.push_back(report.number);
        return true;
    });
}

// The start-up pieces that fill the glyph strips, the palette strip and
// PaletteRgb; run once per test process.
inline void BuildFontsOnce() {
    static bool built = false;
    if (built) return;
    built = true;
    screen::SetDataText(GlyphData());
    RunStartUpPhases();
}

// A 32-bit image, every pixel `fill`.
inline ImageHandle MakeFrame(int32_t width, int32_t height, uint32_t fill) {
    ImageHandle image = NewImage(width, height, 32);
    screen::Image* data = screen::FindImage(image);
    EXPECT_NE(data, nullptr);
    if (data != nullptr) data->argb.assign(data->argb.size(), fill);
    return image;
}

inline void PutPixel(ImageHandle image, int32_t x, int32_t y, uint32_t colour) {
    screen::Image* data = screen::FindImage(image);
    data->argb[static_cast<size_t>(y) * static_cast<size_t>(data->width) + static_cast<size_t>(x)] = colour;
}

inline uint32_t PixelOf(ImageHandle image, int32_t x, int32_t y) {
    const screen::Image* data = screen::FindImage(image);
    return data->argb[static_cast<size_t>(y) * static_cast<size_t>(data->width) + static_cast<size_t>(x)];
}

// Pixel (col, row) of a glyph is set, bit 7 leftmost.
inline bool BuiltInBit(int32_t code, int32_t row, int32_t col) {
    return (screen::BuiltInFont()[static_cast<size_t>(code) * 16 + static_cast<size_t>(row)] & (0x80 >> col)) != 0;
}

inline bool Font32Bit(int32_t font, int32_t code, int32_t row, int32_t col) {
    return (Fonts8x32[static_cast<size_t>(font - 22)][static_cast<size_t>(row)][static_cast<size_t>(code)] &
            (0x80 >> col)) != 0;
}

}  // namespace showcase_test
