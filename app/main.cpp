/*
 * Hands RunProgram and the glyph data to the screen layer's ScreenMain.
 */
#include "app/program.h"
#include "fonts/glyph_data.h"
#include "screen/screen.h"

int main(int argc, char** argv) { return ScreenMain(argc, argv, RunProgram, GlyphData()); }
