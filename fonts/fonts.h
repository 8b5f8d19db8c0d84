// The font library: font tables, glyph strips, glyph and text drawing, number text.
#pragma once

#include "screen/screen.h"

#include <array>
#include <cstdint>
#include <string>

// A font table: [glyph row][character code], one byte per glyph row, bit 7 the
// leftmost pixel (bit 0 in CapturedFont).
using FontTable16 = std::array<std::array<uint8_t, 256>, 16>;
using FontTable32 = std::array<std::array<uint8_t, 256>, 32>;

// FontNumbers: the 8x16 fonts 2 to 20 and the 8x32 fonts 22 to 27; there is no font 21.
inline constexpr int32_t FirstFont16 = 2, LastFont16 = 20;
inline constexpr int32_t FirstFont32 = 22, LastFont32 = 27;
// A glyph strip holds the 256 glyphs of a font side by side, 8 pixels each.
inline constexpr int32_t GlyphStripWidth = 256 * 8;

extern FontTable16 CapturedFont;                                         // font 1
extern std::array<FontTable16, LastFont16 - FirstFont16 + 1> Fonts8x16;  // at FontNumber - FirstFont16
extern std::array<FontTable32, LastFont32 - FirstFont32 + 1> Fonts8x32;  // at FontNumber - FirstFont32

// One glyph strip per FontNumber; entries 0, 1 and 21 stay 0.
extern std::array<ImageHandle, LastFont32 + 1> GlyphStrips;
extern ImageHandle PaletteStrip;
// The showcase's 32-bit image; the PutText routines always draw on it.
extern ImageHandle Canvas;

// Start-up phases.
void BuildFonts8x16();
void BuildPaletteStrip();
void BuildFonts8x32();
// Render the glyph strip of one font (a FontNumber) from its table; the
// build phases call them right after each table is complete.
void RenderGlyphStrip16(int32_t font);
void RenderGlyphStrip32(int32_t font);

// Glyph drawing by pixels.
void DrawGlyph16(int32_t row, int32_t col, uint32_t color, int32_t ch, int32_t font);
void DrawGlyph32(int32_t row, int32_t col, uint32_t color, int32_t ch, int32_t font, int32_t makeBlackTransparent);
void DrawGlyphLsb16(int32_t row, int32_t col, uint32_t color, int32_t ch);
void CaptureFont();

// Text from glyph strips (onto Canvas) and at text cells (onto the DestinationImage).
void PutText16(int32_t row, int32_t col, const std::string& text, int32_t font);
void PutText28(int32_t row, int32_t col, const std::string& text, int32_t font);
void PutText32(int32_t row, int32_t col, const std::string& text, int32_t font);
void PrintCell16(int32_t row, int32_t col, const std::string& text);
void PrintCell32(int32_t row, int32_t col, const std::string& text);

std::string ZeroPad3(int32_t n);
