// The eight layers of a showcase frame, each drawn over the ones before.
#include "app/program.h"
#include "app/showcase.h"

#include "fonts/fonts.h"

#include <cstdlib>

std::string AboutText, RgbText, TickerText;

namespace {

// The index must lie in 0..255, the size of PaletteRgb's second dimension; rows 1, 2 and 3 give
// red, green and blue, each padded to three digits.
std::string RgbTextOf(int32_t index) {
    return "R,G,B=" + ZeroPad3(PaletteRgb[1][index]) + "," + ZeroPad3(PaletteRgb[2][index]) + "," +
           ZeroPad3(PaletteRgb[3][index]);
}

// For example, -5 gives 0, 300 gives 255, and 128 stays 128.
int32_t Clamp255(int32_t value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

}  // namespace

uint32_t Rgb32(int32_t red, int32_t green, int32_t blue) {
    // Out-of-range components are clamped, not wrapped: Rgb32(300, 128, -1) gives 0xFF000000 + 255
    // x 65536 + 128 x 256 + 0 = 0xFFFF8000.
    return 0xFF000000u + static_cast<uint32_t>(Clamp255(red)) * 65536u +
           static_cast<uint32_t>(Clamp255(green)) * 256u + static_cast<uint32_t>(Clamp255(blue));
}

void DrawShadeBackground() {
    // The background colour is the ticker's black from the frame before.
    SetColors(0xFF282814);
    if (static_cast<double>(TimerSeconds()) - static_cast<double>(ShadeTime) > 4) {
        ShadeChar = ShadeChar + 1;
        ShadeTime = static_cast<float>(TimerSeconds(0.1));
    }
    // ShadeChar cycles through 176, 177 and 178, starting at 177 as SetStartingValues sets it, and
    // moves on at most once every four seconds.
    if (ShadeChar > 178) ShadeChar = 176;
    // Each row is filled exactly, so nothing wraps or scrolls.
    for (int32_t r = 1; r <= CanvasRows - 1; r++) {
        SetTextCursor(r, 1);
        PrintText(StringOf(CanvasCols, ShadeChar), false);
    }
    // Row CanvasRows is the text row that DrawTicker later draws over, at pixel y (CanvasRows - 1)
    // * 16.
    SetTextCursor(CanvasRows, 1);
    PrintText(StringOf(CanvasCols, ShadeChar), false);
}

// There are two groups of 128 columns, so p runs from 0 to 255. Group 0 uses rows 2..10 and group
// 1 uses rows 12..20. Each column spells "COLOR^" downwards, then the three digits of p. The
// colour is red 50, green 2p/3 and blue p; for p = 255 that is Rgb32(50, 170, 255).
void DrawPaletteChart() {
    static const char* const Letters[] = {"O", "L", "O", "R", "^"};
    for (int32_t g = 0; g <= 1; g++) {
        for (int32_t i = 0; i <= 127; i++) {
            int32_t p = 128 * g + i;
            // An alpha-0 background writes only the glyphs' set pixels.
            SetColors(Rgb32(50, (2 * p) / 3, p), Rgba(255, 255, 255, 0));
            PrintCell16(10 * g + 2, i + 1, "C");
            for (int32_t k = 0; k < 5; k++) {
                SetTextCursor(10 * g + 3 + k, i + 1);
                PrintText(Letters[k], true);
            }
            // For example, p = 7 gives "007"; Mid is 1-based, so k takes one digit per row.
            std::string d = ZeroPad3(p);
            for (int32_t k = 1; k <= 3; k++) {
                SetTextCursor(10 * g + 7 + k, i + 1);
                PrintText(Mid(d, k, 1), true);
            }
        }
    }
}

void DrawColorSwatch() {
    if (static_cast<double>(TimerSeconds()) - static_cast<double>(SwatchTime) > 2) {
        SwatchColor = SwatchColor + 1;
        SwatchTime = static_cast<float>(TimerSeconds(0.1));
    }
    // SwatchColor moves on once every two seconds and wraps from 255 back to 0.
    if (SwatchColor > 255) SwatchColor = 0;
    // Rows 2..20 repeat the same line at column 130, in the palette entry's colour on opaque
    // black. RgbText is rewritten on every frame.
    for (int32_t r = 2; r <= 20; r++) {
        std::string n = ZeroPad3(SwatchColor);
        SetColors(Rgb32(PaletteRgb[1][SwatchColor], PaletteRgb[2][SwatchColor], PaletteRgb[3][SwatchColor]),
                  Rgba(0, 0, 0, 255));
        RgbText = RgbTextOf(SwatchColor);
        SetTextCursor(r, 130);
        PrintText("COLOR #", false);
        PrintText(n, false);
        PrintText(" - ", false);
        PrintText(RgbText, true);
    }
}

void DrawPaletteBands() {
    // Each band is one half of the strip, under the chart's "^" rows 7 and 17.
    int32_t width6 = ImageWidth(GlyphStrips[6]);
    int32_t height6 = ImageHeight(GlyphStrips[6]);
    PutImage({0, 16 * 6, width6 / 2 - 1, 16 * 6 + height6 - 1}, PaletteStrip, Canvas,
             {0, 0, width6 / 2 - 1, height6 - 1});
    int32_t width16 = ImageWidth(GlyphStrips[16]);
    int32_t height16 = ImageHeight(GlyphStrips[16]);
    PutImage({0, 16 * 16, width16 / 2 - 1, 16 * 16 + height16 - 1}, PaletteStrip, Canvas,
             {width16 / 2, 0, width16 - 1, height16 - 1});
}

void DrawFontShowcase() {
    AboutText =
        "Galdowen - Fennimoral's x-gram checker, it means an axe cutting evil/ignorance - the only "
        "linguistic tool able to create KOLVEX (a word in its x-gram environment) structure.";
    // The headings use font 22 on row 17 and font 26 on row 12. The body lines use fonts 22..24 on
    // rows 18..20 and fonts 25..27 on rows 13..15.
    RgbText = RgbTextOf(51);
    PutText32(17, 1, "Next 3 fonts are 8x(16x2), color #051 (" + RgbText + "), TRANSPARENT:", 22);
    for (int32_t f = 22; f <= 24; f++) PutText32(f - 4, 1, AboutText, f);
    RgbText = RgbTextOf(46);
    PutText32(12, 1, "Next 3 fonts are 8x(16x2), color #046 (" + RgbText + "), OPAQUE:", 26);
    for (int32_t f = 25; f <= 27; f++) PutText32(f - 12, 1, AboutText, f);
}

void DrawTicker() {
    SetColors(0xFF5454FC, 0xFF000000);
    // The ticker scrolls the benchmark title between two rows of blanks.
    TickerText = StringOf(CanvasCols, 32) + BenchmarkTitle() + StringOf(CanvasCols, 32);
    int32_t length = static_cast<int32_t>(TickerText.size());
    // The offset falls by one pixel per frame and is reset once it passes (length - CanvasCols) x
    // 8. For example, with 179 columns and a 150-character title the length is 508, the limit is
    // 2632, and the reset happens at -2633.
    if ((length - CanvasCols) * 8 < std::abs(TickerOffset)) TickerOffset = 0;
    PrintTextAt(TickerOffset, (CanvasRows - 1) * 16, TickerText);
    TickerOffset = TickerOffset - 1;
}

namespace {

// Puts the frame with the counter's value, then moves the counter on.
void DrawRobot(const FrameSequence& frames, int32_t& counter, int32_t x0, int32_t frameCount) {
    // The rectangle is sized from frame 1 of the set, whatever frame the counter points at.
    int32_t w = ImageWidth(frames[1]);
    int32_t h = ImageHeight(frames[1]);
    PutImage({x0, 0, x0 + w - 1, h - 1}, frames[static_cast<size_t>(counter)], Canvas);
    counter = counter + 1;
    if (counter > frameCount) counter = 1;
}

}  // namespace

// The upper row draws three A walkers ending at x, x - f and x - 2f. The lower row draws three B
// walkers shifted one place right. WalkerX gains WalkerStep (6) here and 1 more in RunPass, so it
// moves 7 pixels per frame. The robots are drawn last, at x 0, 960 and 480, so they cover the
// walkers.
void DrawAnimations() {
    int32_t x = WalkerX;
    int32_t f = FrameLastX;
    auto frameA = [](int32_t k) { return WalkerFramesA[static_cast<size_t>(FrameCounters[k])]; };
    auto frameB = [](int32_t k) { return WalkerFramesB[static_cast<size_t>(FrameCounters[k])]; };
    PutImage({x - f, 0, x, FrameLastY}, frameA(0), Canvas);
    PutImage({x - 2 * f, 0, x - f, FrameLastY}, frameA(1), Canvas);
    PutImage({x - 3 * f, 0, x - 2 * f, FrameLastY}, frameA(2), Canvas);
    // The lower row lies one walker height below, one place further right.
    int32_t h = ImageHeight(WalkerFramesA[1]);
    PutImage({x, h, x + f, FrameLastY + h}, frameB(3), Canvas);
    h = ImageHeight(WalkerFramesA[1]);
    PutImage({x - f, h, x, FrameLastY + h}, frameB(4), Canvas);
    h = ImageHeight(WalkerFramesA[1]);
    PutImage({x - 2 * f, h, x - f, FrameLastY + h}, frameB(5), Canvas);
    WalkerX = WalkerX + WalkerStep;
    for (size_t k = 0; k < 6; k++) {
        // Counters 0..5 wrap to 1 after their set's count; for the walker sets that is after 19.
        FrameCounters[k] = FrameCounters[k] + 1;
        if (FrameCounters[k] > FrameSets[CounterSets[k]].count) FrameCounters[k] = 1;
    }
    DrawRobot(RobotSearchingFrames, FrameCounters[6], 0, FrameSets[CounterSets[6]].count);
    DrawRobot(RobotPointingFrames, FrameCounters[7], 960, FrameSets[CounterSets[7]].count);
    DrawRobot(RobotTypingFrames, FrameCounters[8], 480, FrameSets[CounterSets[8]].count);
}

void DrawShadeLabel() {
    // s is always 9 characters long, "ASCII:" plus three digits, so the label starts at column 162
    // of row 1.
    std::string s = "ASCII:" + ZeroPad3(ShadeChar);
    PutText32(1, 171 - static_cast<int32_t>(s.size()), s, 22);
}
