// Builds the fonts as the program does at start-up and writes every glyph strip
// and the palette strip as an 8-bit BMP file, for looking at them.
// Usage: dump_strips [FOLDER]
#include "app/program.h"
#include "fonts/fonts.h"
#include "fonts/glyph_data.h"
#include "image_output/bmp.h"
#include "screen/testing.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    screen::SetDataText(GlyphData());
    CreateGlyphStripImages();
    BuildFonts8x16();
    BuildPaletteStrip();
    BuildFonts8x32();
    for (int32_t f = FirstFont16; f <= LastFont32; ++f) {
        if (f > LastFont16 && f < FirstFont32) continue;
        SaveBmp(GlyphStrips[f], folder + "/strip_" + ZeroPad3(f) + ".bmp");
    }
    SaveBmp(PaletteStrip, folder + "/palette_strip.bmp");
    std::printf("wrote 26 strips to %s\n", folder.c_str());
    return 0;
}
