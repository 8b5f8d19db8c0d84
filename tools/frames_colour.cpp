// Colour model of the walker sets: HSV (hexcone), hue in degrees. A set's
// "30hue" turns every base colour's hue by +30 degrees; "152hue-52sat" turns it
// by +152 degrees and multiplies the HSV saturation by 0.48. Value is kept, so
// greys and black stay as they are.
#include "frames_art.h"

#include <algorithm>
#include <cmath>

namespace frames {

int RoundHalfEven(double x) {
    return static_cast<int>(std::nearbyint(x));  // default rounding mode: half to even
}

Hsv RgbToHsv(Rgb8 c) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx > 0 ? delta / mx : 0;
    if (delta > 0) {
        double h;
        if (mx == r) h = (g - b) / delta;
        else if (mx == g) h = (b - r) / delta + 2;
        else h = (r - g) / delta + 4;
        h *= 60;
        if (h < 0) h += 360;
        out.h = h;
    }
    return out;
}

Rgb8 HsvToRgb(Hsv c) {
    double h = std::fmod(c.h, 360.0);
    if (h < 0) h += 360;
    const double s = std::clamp(c.s, 0.0, 1.0);
    const double v = std::clamp(c.v, 0.0, 1.0);
    const double chroma = v * s;
    const double hp = h / 60;
    const double x = chroma * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(hp)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    const double m = v - chroma;
    auto channel = [&](double value) {
        return static_cast<uint8_t>(std::clamp(RoundHalfEven((value + m) * 255), 0, 255));
    };
    return {channel(r), channel(g), channel(b)};
}

Rgb8 TurnColour(Rgb8 c, double hueDegrees, double saturationFactor) {
    Hsv hsv = RgbToHsv(c);
    hsv.h += hueDegrees;
    hsv.s *= saturationFactor;
    return HsvToRgb(hsv);
}

IndexedImage TurnPalette(const IndexedImage& image, double hueDegrees, double saturationFactor) {
    IndexedImage out = image;
    for (Rgb8& entry : out.palette) entry = TurnColour(entry, hueDegrees, saturationFactor);
    return out;
}

}  // namespace frames
