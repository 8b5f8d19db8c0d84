// The built-in 8x16 font (IBM VGA, code page 437), generated from console-data.
#include "screen/internal.h"

namespace screen {
namespace {
constexpr std::array<uint8_t, 4096> builtInFont = {{
#include "screen/builtin_font.inc"
}};
}  // namespace

const std::array<uint8_t, 4096>& BuiltInFont() { return builtInFont; }

}  // namespace screen
