// Reads the screen's palette back through the palette ports.
#include "app/program.h"

void CapturePalette() {
    for (int32_t i = 0; i <= 255; i++) {
        SetDacReadIndex(i);
        // The ports give 6-bit values, red, green, blue in turn.
        int32_t red = 4 * ReadDacComponent();
        int32_t green = 4 * ReadDacComponent();
        int32_t blue = 4 * ReadDacComponent();
        PaletteRgb[1][i] = red;
        PaletteRgb[2][i] = green;
        PaletteRgb[3][i] = blue;
    }
}
