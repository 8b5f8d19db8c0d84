#include "fonts/glyph_data.h"

namespace {
// One text of "&Hxx," items; adjacent literals join into one.
constexpr char kGlyphData[] =
#include "fonts/glyph_data.inc"
    ;
}  // namespace

std::string_view GlyphData() { return {kGlyphData, sizeof kGlyphData - 1}; }
