// Glyph strips: each font rendered once into a palette image, glyph n in cell n.
#include "fonts/fonts.h"

void RenderGlyphStrip16(int32_t font) {
    if (font < 2 || font > 20) return;
    SelectScreen(GlyphStrips[font]);
    for (int32_t n = 0; n <= 255; ++n) DrawGlyph16(1, n + 1, n, n, font);
}

void RenderGlyphStrip32(int32_t font) {
    if (font < 22 || font > 27) return;
    SelectScreen(GlyphStrips[font]);
    ClearImage(Rgb(10, 10, 10));
    // Fonts 22 to 24 keep a transparent background; 25 to 27 copy as opaque cells.
    const bool transparent = font <= 24;
    for (int32_t n = 0; n <= 255; ++n) {
        DrawGlyph32(1, n + 1, transparent ? 51 : 46, n, font, transparent ? True : False);
    }
}

void BuildPaletteStrip() {
    PaletteStrip = NewImage(GlyphStripWidth, 16, PaletteMode);
    SelectScreen(PaletteStrip);
    for (int32_t n = 0; n <= 255; ++n) DrawGlyph16(1, n + 1, n, 186, 2);
}
