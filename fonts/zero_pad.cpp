#include "fonts/fonts.h"

// The length of the text decides the zeros, so a minus sign counts as a digit.
std::string ZeroPad3(int32_t n) {
    const std::string s = LTrim(Str(n));
    if (s.size() == 1) return "00" + s;
    if (s.size() == 2) return "0" + s;
    return s;
}
