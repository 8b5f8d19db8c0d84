// The showcase: frame sequences, canvas, loop and the layers of a frame.
#pragma once

#include "app/frame_sets.h"
#include "screen/screen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Frame sequences, numbered from 1 (entry 0 unused).
using FrameSequence = std::vector<ImageHandle>;
extern FrameSequence WalkerFramesA, WalkerFramesB;
extern FrameSequence RobotSearchingFrames, RobotPointingFrames, RobotTypingFrames;

// Canvas geometry.
extern int32_t FrameLastX, FrameLastY, CellHeight, CellWidth, CanvasCols, CanvasRows;

// Showcase state.
extern int32_t DelayedMode;  // -1 delayed, 0 benchmark
extern int32_t WalkerStep, WalkerStartX, WalkerEndX, WalkerX;
// A1, A2, A3, B1, B2, B3, searching, pointing, typing.
extern std::array<int32_t, 9> FrameCounters;
// The frame set each counter runs through, from 1 to the set's count.
inline constexpr std::array<size_t, 9> CounterSets = {WalkerSetA,        WalkerSetA,       WalkerSetA,
                                                      WalkerSetB,        WalkerSetB,       WalkerSetB,
                                                      RobotSearchingSet, RobotPointingSet, RobotTypingSet};
extern float SwatchTime, ShadeTime, TitleTime;
extern int32_t ShadeChar, SwatchColor, TickerOffset, MaxFps, MeasuredFps, FrameCount;
extern double MeasureStart;
extern std::string AboutText, RgbText, TickerText;

void LoadAnimations();
void SetUpCanvas();
[[noreturn]] void RunShowcase();

// The pieces of SetUpCanvas: the canvas from the walker size, the start
// title, and the starting values of the showcase state.
void CreateCanvas();
std::string StartTitle();
void SetStartingValues();

// The pieces of RunShowcase, in the order it runs them.
void StartPass();
void HandleKey();  // one key per frame; Esc ends the program
void DrawFrame();  // the eight drawing steps
void EndFrame();
void EndPass();
void RunPass();  // one walk of the walkers across the canvas, with its pass end

// Titles set at a pass end.
std::string DelayedTitle();
std::string BenchmarkTitle();  // with MaxFps

// 0xFF000000 + red x 65536 + green x 256 + blue, each clamped to 0..255.
uint32_t Rgb32(int32_t red, int32_t green, int32_t blue);

// The eight drawing steps of a frame, in order.
void DrawShadeBackground();
void DrawPaletteChart();
void DrawColorSwatch();
void DrawPaletteBands();
void DrawFontShowcase();
void DrawTicker();
void DrawAnimations();
void DrawShadeLabel();
