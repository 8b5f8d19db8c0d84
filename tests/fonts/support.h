// Shared helpers of the font library's tests.
#pragma once

#include "fonts/fonts.h"
#include "screen/testing.h"
#include "tests/error_recorder.h"
#include "tests/image_of.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fonttest {

// Every table zero, every handle 0, as at the program's start.
inline void ResetFontState() {
    CapturedFont = {};
    Fonts8x16 = {};
    Fonts8x32 = {};
    GlyphStrips = {};
    PaletteStrip = 0;
    Canvas = 0;
}

// The strip images the application creates before the fonts are built.
inline void CreateGlyphStrips() {
    for (int32_t f = FirstFont16; f <= LastFont16; ++f) GlyphStrips[f] = NewImage(GlyphStripWidth, 16, PaletteMode);
    for (int32_t f = FirstFont32; f <= LastFont32; ++f) GlyphStrips[f] = NewImage(GlyphStripWidth, 32, PaletteMode);
}

// The stored pixel value: a PaletteIndex or a Color32.
inline uint32_t PixelAt(ImageHandle handle, int32_t x, int32_t y) {
    const screen::Image& image = ImageOf(handle);
    const size_t at = static_cast<size_t>(y) * image.width + x;
    return image.kind == screen::ImageKind::Argb32 ? image.argb.at(at) : image.indices.at(at);
}

inline void SetPixelAt(ImageHandle handle, int32_t x, int32_t y, uint32_t value) {
    screen::Image& image = ImageOf(handle);
    const size_t at = static_cast<size_t>(y) * image.width + x;
    if (image.kind == screen::ImageKind::Argb32) {
        image.argb.at(at) = value;
    } else {
        image.indices.at(at) = static_cast<uint8_t>(value);
    }
}

// Outside an ErrorRecorder every RuntimeError fails the test (and goes on).
inline bool UnexpectedError(const screen::ErrorReport& report) {
    ADD_FAILURE() << "unexpected " << report.title << ": " << report.text;
    return true;
}

// A glyph data text of 19 x 4096 items: item k has value(k) and prefix(k).
template <typename Value, typename Prefix>
std::string MakeGlyphText(Value value, Prefix prefix) {
    static const char* const digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(19 * 4096 * 5);
    for (int32_t k = 0; k < 19 * 4096; ++k) {
        const int32_t v = value(k);
        text += prefix(k);
        text += digits[(v >> 4) & 15];
        text += digits[v & 15];
        text += ',';
    }
    return text;
}

}  // namespace fonttest
