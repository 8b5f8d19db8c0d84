// Start-up, palette capture and the text-layer tool.
#pragma once

#include "screen/screen.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

extern std::string BasePath;
extern ImageHandle StartupScreen;
// [component 1..3][PaletteIndex]; index 0 of the first dimension unused.
extern std::array<std::array<int32_t, 256>, 4> PaletteRgb;

// Text-layer tool state.
extern ImageHandle Picture;
extern int32_t PictureRows;
extern int32_t PictureCols;
extern std::vector<std::string> TextLayerLines;  // indexes 1..100 once created

// The program's entry, run by the screen layer on the program's own thread.
[[noreturn]] void RunProgram();
void SetBasePath();
// The start-up phases between SetBasePath and the look at the command line:
// glyph-strip images, StartupScreen, palette capture, fonts and strips.
void RunStartUpPhases();
void CreateGlyphStripImages();
void CapturePalette();
[[noreturn]] void RunTextLayerTool();
