// The program's entry and start-up phases, and the program-wide data they share.
#include "app/program.h"

#include "app/showcase.h"
#include "fonts/fonts.h"

std::string BasePath;
ImageHandle StartupScreen = 0;
std::array<std::array<int32_t, 256>, 4> PaletteRgb{};

ImageHandle Picture = 0;
int32_t PictureRows = 0;
int32_t PictureCols = 0;
std::vector<std::string> TextLayerLines;

void SetBasePath() {
    BasePath = CurrentDirectory();
    // The root already ends in the separator; an empty text gets one too.
    if (Right(BasePath, 1) != std::string(1, PathSeparator)) BasePath += PathSeparator;
}

void CreateGlyphStripImages() {
    GlyphStrips.fill(0);
    for (int32_t f = FirstFont16; f <= LastFont16; f++) GlyphStrips[f] = NewImage(GlyphStripWidth, 16, PaletteMode);
    // No font 21: its entry stays 0.
    for (int32_t f = FirstFont32; f <= LastFont32; f++) GlyphStrips[f] = NewImage(GlyphStripWidth, 32, PaletteMode);
}

void RunStartUpPhases() {
    CreateGlyphStripImages();
    // A fresh palette image as the screen, so the palette ports read the default palette.
    StartupScreen = NewImage(GlyphStripWidth, 16, PaletteMode);
    SelectScreen(StartupScreen);
    CapturePalette();
    BuildFonts8x16();
    BuildPaletteStrip();
    BuildFonts8x32();
}

void RunProgram() {
    SetBasePath();
    RunStartUpPhases();
    if (!CommandLine().empty()) RunTextLayerTool();
    LoadAnimations();
    SetUpCanvas();
    RunShowcase();
}
