// Pixel writing and reading, rectangle copies, clearing, transparency and
// colour lookup.
#include "screen/testing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen {
namespace {

bool fastPaths = true;

__extension__ typedef __int128 Wide;

// Whole pixel coordinate from a floating one, halves to even; false when it
// cannot name a pixel of any image.
bool PixelCoordinate(double v, int64_t& out) {
    if (!std::isfinite(v) || std::fabs(v) > 4e9) return false;
    // Whole numbers, which is what the program passes, need no rounding.
    const auto whole = static_cast<int64_t>(v);
    out = static_cast<double>(whole) == v ? whole : RoundHalfEven(v);
    return true;
}

// Normalised rectangle with inclusive corners.
struct Box {
    int64_t x1, y1, x2, y2;
    int64_t Width() const { return x2 - x1 + 1; }
    int64_t Height() const { return y2 - y1 + 1; }
};

Box Normalise(const Rect& r) {
    return {std::min<int64_t>(r.x1, r.x2), std::min<int64_t>(r.y1, r.y2), std::max<int64_t>(r.x1, r.x2),
            std::max<int64_t>(r.y1, r.y2)};
}

// Nearest-neighbour sampling: target offset u of a target span of length
// `target` takes the source offset under the centre of target pixel u,
// floor((2u + 1) x source / (2 x target)). Equal lengths give u itself.
int64_t SampleOffset(int64_t u, int64_t target, int64_t source) {
    return static_cast<int64_t>((Wide(2 * u + 1) * source) / (Wide(2) * target));
}

// One source pixel as the value written onto the destination; false when the
// pixel is skipped (the source's TransparentIndex).
struct SourcePixel {
    const Image& source;
    bool toArgb;  // destination is a 32-bit image
    bool Get(int64_t sx, int64_t sy, uint32_t& value) const {
        const size_t at = static_cast<size_t>(sy * source.width + sx);
        if (source.kind == ImageKind::Argb32) {
            value = source.argb[at];
            return true;
        }
        const uint8_t index = source.indices[at];
        if (index == source.transparentIndex) return false;
        value = toArgb ? (source.palette[index] | 0xFF000000u) : index;
        return true;
    }
};

// The plain copy: every target pixel inside the destination, sampled from the
// source rectangle, skipped when the sample lies outside the source.
void CopyPlain(const Image& source, Image& destination, const Box& t, const Box& s) {
    const SourcePixel pixel{source, destination.kind == ImageKind::Argb32};
    const int64_t x1 = std::max<int64_t>(t.x1, 0), x2 = std::min<int64_t>(t.x2, destination.width - 1);
    const int64_t y1 = std::max<int64_t>(t.y1, 0), y2 = std::min<int64_t>(t.y2, destination.height - 1);
    for (int64_t y = y1; y <= y2; ++y) {
        const int64_t sy = s.y1 + SampleOffset(y - t.y1, t.Height(), s.Height());
        if (sy < 0 || sy >= source.height) continue;
        for (int64_t x = x1; x <= x2; ++x) {
            const int64_t sx = s.x1 + SampleOffset(x - t.x1, t.Width(), s.Width());
            if (sx < 0 || sx >= source.width) continue;
            uint32_t value;
            if (pixel.Get(sx, sy, value)) WritePixel(destination, x, y, value);
        }
    }
}

// ---- Fast copies -------------------------------------------------------------
// The target pixels along one axis whose samples fall inside the source:
// `count` of them from target coordinate `first`. Equal lengths copy 1:1, the
// i-th taking source coordinate `sourceFirst` + i; other lengths take
// samples[i] (held by the caller, so that 1:1 copies allocate nothing).
struct Axis {
    int64_t first = 0, count = 0, sourceFirst = 0;
    const int64_t* samples = nullptr;
    int64_t Sample(int64_t i) const { return samples ? samples[i] : sourceFirst + i; }
};

Axis MakeAxis(int64_t t1, int64_t tLen, int64_t s1, int64_t sLen, int64_t destSize, int64_t sourceSize,
              std::vector<int64_t>& samples) {
    Axis axis;
    if (tLen == sLen) {
        // Offsets inside both images, cut the same on both sides.
        const int64_t u1 = std::max({int64_t{0}, -t1, -s1});
        const int64_t u2 = std::min({tLen, destSize - t1, sourceSize - s1});
        if (u1 < u2) {
            axis.first = t1 + u1;
            axis.count = u2 - u1;
            axis.sourceFirst = s1 + u1;
        }
        return axis;
    }
    const int64_t lo = std::max<int64_t>(t1, 0), hi = std::min<int64_t>(t1 + tLen - 1, destSize - 1);
    axis.first = lo;
    for (int64_t t = lo; t <= hi; ++t) {
        const int64_t sv = s1 + SampleOffset(t - t1, tLen, sLen);
        if (sv < 0 || sv >= sourceSize) {
            if (samples.empty()) {
                axis.first = t + 1;
                continue;
            }
            break;  // samples increase with t: the rest lies outside too
        }
        samples.push_back(sv);
    }
    axis.count = static_cast<int64_t>(samples.size());
    axis.samples = samples.data();
    return axis;
}

// Row routines: n source pixels (already sampled) onto n target pixels.

// Palette indices onto 32-bit pixels without a TransparentIndex: the palette
// is the lookup table (its entries are opaque).
void RowPaletteOpaque(uint32_t* out, const uint8_t* in, int64_t n, const Image& source) {
    const uint32_t* palette = source.palette.data();
    for (int64_t i = 0; i < n; ++i) out[i] = palette[in[i]] | 0xFF000000u;
}

// The same, skipping the TransparentIndex. Eight indices at a time are tested
// at once: a glyph row is often all background or all set.
void RowPaletteKeyed(uint32_t* out, const uint8_t* in, int64_t n, const Image& source) {
    const uint32_t* palette = source.palette.data();
    const int transparent = source.transparentIndex;
    const uint64_t spread = 0x0101010101010101ull * static_cast<uint8_t>(transparent);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, in + i, 8);
        const uint64_t diff = eight ^ spread;  // zero bytes are transparent pixels
        if (diff == 0) continue;
        const bool noneTransparent = ((diff - 0x0101010101010101ull) & ~diff & 0x8080808080808080ull) == 0;
        if (noneTransparent) {
            for (int k = 0; k < 8; ++k) out[i + k] = palette[in[i + k]] | 0xFF000000u;
        } else {
            for (int k = 0; k < 8; ++k)
                if (in[i + k] != transparent) out[i + k] = palette[in[i + k]] | 0xFF000000u;
        }
    }
    for (; i < n; ++i)
        if (in[i] != transparent) out[i] = palette[in[i]] | 0xFF000000u;
}

// One 32-bit pixel through the PixelWriteRule, with the two common alphas first.
inline void ArgbPixel(uint32_t& out, uint32_t c) {
    const uint32_t a = c >> 24;
    if (a == 255) {
        out = c;
    } else if (a != 0) {
        out = ApplyPixelRule(out, c);
    }
}

// 32-bit pixels through the PixelWriteRule, eight at a time: eight of alpha 0
// leave the target as it is, eight of alpha 255 are stored, a mix of only
// those two is a select; blending is left to the pixels that need it.
void RowArgb(uint32_t* out, const uint32_t* in, int64_t n, const Image&) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(1), fe = _mm_set1_epi32(0xFE), zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4));
        const __m128i a0 = _mm_srli_epi32(c0, 24), a1 = _mm_srli_epi32(c1, 24);
        // Non-zero lanes have an alpha from 1 to 254.
        const __m128i partial =
            _mm_or_si128(_mm_and_si128(_mm_add_epi32(a0, one), fe), _mm_and_si128(_mm_add_epi32(a1, one), fe));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(partial, zero)) != 0xFFFF) {
            for (int k = 0; k < 8; ++k) ArgbPixel(out[i + k], in[i + k]);
            continue;
        }
        const __m128i m0 = _mm_srai_epi32(c0, 31), m1 = _mm_srai_epi32(c1, 31);  // all ones where alpha is 255
        const int opaque = _mm_movemask_epi8(_mm_and_si128(m0, m1)), any = _mm_movemask_epi8(_mm_or_si128(m0, m1));
        __m128i* o = reinterpret_cast<__m128i*>(out + i);
        if (any == 0) continue;
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(o, c0);
            _mm_storeu_si128(o + 1, c1);
            continue;
        }
        _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(m0, c0), _mm_andnot_si128(m0, _mm_loadu_si128(o))));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_and_si128(m1, c1), _mm_andnot_si128(m1, _mm_loadu_si128(o + 1))));
    }
#endif
    for (; i < n; ++i) ArgbPixel(out[i], in[i]);
}

void RowIndices(uint8_t* out, const uint8_t* in, int64_t n, const Image&) {
    std::memcpy(out, in, static_cast<size_t>(n));
}

void RowIndicesKeyed(uint8_t* out, const uint8_t* in, int64_t n, const Image& source) {
    const int transparent = source.transparentIndex;
    for (int64_t i = 0; i < n; ++i)
        if (in[i] != transparent) out[i] = in[i];
}

template <typename T>
const T* PixelsOf(const Image& image) {
    if constexpr (sizeof(T) == 4) {
        return image.argb.data();
    } else {
        return image.indices.data();
    }
}

template <typename T>
T* PixelsOf(Image& image) {
    return const_cast<T*>(PixelsOf<T>(static_cast<const Image&>(image)));
}

// Walks the target rows, handing each row routine its source pixels: a 1:1
// row in place, a stretched one sampled into a row of its own.
template <typename Out, typename In, void (*Row)(Out*, const In*, int64_t, const Image&)>
void CopyRows(const Image& source, Image& destination, const Axis& xs, const Axis& ys) {
    const In* from = PixelsOf<In>(source);
    const int64_t sw = source.width, dw = destination.width, n = xs.count;
    Out* out = PixelsOf<Out>(destination) + ys.first * dw + xs.first;
    if (xs.samples == nullptr && ys.samples == nullptr) {
        const In* in = from + ys.sourceFirst * sw + xs.sourceFirst;
        for (int64_t j = 0; j < ys.count; ++j, in += sw, out += dw) Row(out, in, n, source);
        return;
    }
    std::vector<In> sampled(xs.samples ? static_cast<size_t>(n) : 0);
    for (int64_t j = 0; j < ys.count; ++j, out += dw) {
        const In* in = from + ys.Sample(j) * sw;
        if (xs.samples == nullptr) {
            in += xs.sourceFirst;
        } else {
            for (size_t i = 0; i < sampled.size(); ++i) sampled[i] = in[xs.samples[i]];
            in = sampled.data();
        }
        Row(out, in, n, source);
    }
}

using CopyRoutine = void (*)(const Image&, Image&, const Axis&, const Axis&);

// The row routine for this pair of images, chosen once per copy.
CopyRoutine ChooseCopy(const Image& source, const Image& destination) {
    const bool keyed = source.transparentIndex >= 0;
    if (destination.kind == ImageKind::Palette)
        return keyed ? CopyRows<uint8_t, uint8_t, RowIndicesKeyed> : CopyRows<uint8_t, uint8_t, RowIndices>;
    if (source.kind == ImageKind::Palette)
        return keyed ? CopyRows<uint32_t, uint8_t, RowPaletteKeyed> : CopyRows<uint32_t, uint8_t, RowPaletteOpaque>;
    return CopyRows<uint32_t, uint32_t, RowArgb>;
}

void CopyFast(const Image& source, Image& destination, const Box& t, const Box& s) {
    std::vector<int64_t> xSamples, ySamples;
    const Axis xs = MakeAxis(t.x1, t.Width(), s.x1, s.Width(), destination.width, source.width, xSamples);
    if (xs.count == 0) return;
    const Axis ys = MakeAxis(t.y1, t.Height(), s.y1, s.Height(), destination.height, source.height, ySamples);
    if (ys.count == 0) return;
    ChooseCopy(source, destination)(source, destination, xs, ys);
}

void DoPutImage(const Rect& target, ImageHandle sourceHandle, ImageHandle destinationHandle, const Rect* sourceRect,
                const SrcLoc& loc) {
    Image* source = RequireImage(sourceHandle, loc);
    if (source == nullptr) return;
    Image* destination = RequireImage(destinationHandle, loc);
    if (destination == nullptr) return;
    if (source->kind == ImageKind::Text || destination->kind == ImageKind::Text ||
        (source->kind == ImageKind::Argb32 && destination->kind == ImageKind::Palette)) {
        RaiseError(5, loc);
        return;
    }
    const Box t = Normalise(target);
    const Box s = sourceRect ? Normalise(*sourceRect) : Box{0, 0, source->width - 1L, source->height - 1L};
    // A copy within one image reads the pixels as they were before it.
    std::unique_ptr<Image> copy;
    const Image* from = source;
    if (source == destination) {
        copy = std::make_unique<Image>(*source);
        from = copy.get();
    }
    if (fastPaths) {
        CopyFast(*from, *destination, t, s);
    } else {
        CopyPlain(*from, *destination, t, s);
    }
    MaybeAutoRefresh();
}

}  // namespace

void SetFastPaths(bool on) { fastPaths = on; }
bool FastPaths() { return fastPaths; }

namespace {
// The body of WritePixel, for SetPixel to take in without a call.
[[gnu::always_inline]] inline void WritePixelHere(Image& image, int64_t x, int64_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const size_t at = static_cast<size_t>(y * image.width + x);
    if (image.kind == ImageKind::Argb32) {
        image.argb[at] = ApplyPixelRule(image.argb[at], colour);
    } else if (image.kind == ImageKind::Palette) {
        image.indices[at] = static_cast<uint8_t>(colour & 255);
    }
}
}  // namespace

void WritePixel(Image& image, int64_t x, int64_t y, uint32_t colour) { WritePixelHere(image, x, y, colour); }

}  // namespace screen

using screen::Image;
using screen::ImageKind;

void SetPixel(double x, double y, uint32_t colour, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    if (image->kind == ImageKind::Text) {
        screen::RaiseError(5, loc);
        return;
    }
    int64_t px, py;
    if (screen::PixelCoordinate(x, px) && screen::PixelCoordinate(y, py))
        screen::WritePixelHere(*image, px, py, colour);
}

int64_t ReadPixel(double x, double y, SrcLoc loc) {
    const Image* image = screen::RequireImage(screen::SourceHandle(), loc);
    if (image == nullptr) return 0;
    if (image->kind == ImageKind::Text) {
        screen::RaiseError(5, loc);
        return 0;
    }
    int64_t px, py;
    if (!screen::PixelCoordinate(x, px) || !screen::PixelCoordinate(y, py) || px < 0 || py < 0 ||
        px >= image->width || py >= image->height)
        return -1;
    const size_t at = static_cast<size_t>(py * image->width + px);
    return image->kind == ImageKind::Argb32 ? int64_t{image->argb[at]} : int64_t{image->indices[at]};
}

void PutImage(Rect target, ImageHandle source, ImageHandle destination, SrcLoc loc) {
    screen::DoPutImage(target, source, destination, nullptr, loc);
}

void PutImage(Rect target, ImageHandle source, ImageHandle destination, Rect sourceRect, SrcLoc loc) {
    screen::DoPutImage(target, source, destination, &sourceRect, loc);
}

void ClearImage(uint32_t colour, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    switch (image->kind) {
    case ImageKind::Argb32: std::fill(image->argb.begin(), image->argb.end(), colour); break;
    case ImageKind::Palette:
        std::fill(image->indices.begin(), image->indices.end(), static_cast<uint8_t>(colour & 255));
        break;
    case ImageKind::Text: std::fill(image->indices.begin(), image->indices.end(), screen::BlankCell); break;
    }
    image->cursorRow = 1;
    image->cursorCol = 1;
    image->cursorHeld = false;
    screen::MaybeAutoRefresh();
}

void SetTransparentColor(uint32_t colour, SrcLoc loc) {
    Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return;
    if (image->kind == ImageKind::Text || (image->kind == ImageKind::Palette && colour > 255)) {
        screen::RaiseError(5, loc);
        return;
    }
    if (image->kind == ImageKind::Palette) {
        image->transparentIndex = static_cast<int32_t>(colour);
        return;
    }
    const uint32_t rgb = colour & 0x00FFFFFFu;
    for (uint32_t& pixel : image->argb)
        if ((pixel & 0x00FFFFFFu) == rgb) pixel = rgb;
    screen::MaybeAutoRefresh();
}

namespace {

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

uint32_t NearestIndex(const Image& image, int32_t red, int32_t green, int32_t blue) {
    int32_t best = 0;
    int32_t bestDistance = 1 << 30;
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t entry = image.palette[static_cast<size_t>(i)];
        const int32_t distance = std::abs(static_cast<int32_t>((entry >> 16) & 255) - red) +
                                 std::abs(static_cast<int32_t>((entry >> 8) & 255) - green) +
                                 std::abs(static_cast<int32_t>(entry & 255) - blue);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return static_cast<uint32_t>(best);
}

}  // namespace

uint32_t Rgb(int32_t red, int32_t green, int32_t blue, SrcLoc loc) {
    const Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return 0;
    red = Clamp255(red);
    green = Clamp255(green);
    blue = Clamp255(blue);
    if (image->kind == ImageKind::Argb32)
        return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
               static_cast<uint32_t>(blue);
    return NearestIndex(*image, red, green, blue);
}

uint32_t Rgba(int32_t red, int32_t green, int32_t blue, int32_t alpha, SrcLoc loc) {
    const Image* image = screen::RequireDestination(loc);
    if (image == nullptr) return 0;
    red = Clamp255(red);
    green = Clamp255(green);
    blue = Clamp255(blue);
    alpha = Clamp255(alpha);
    if (image->kind == ImageKind::Argb32)
        return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
               static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
    if (alpha == 0 && image->transparentIndex >= 0) return static_cast<uint32_t>(image->transparentIndex);
    return NearestIndex(*image, red, green, blue);
}

void SetDacReadIndex(int32_t index) {
    Image* image = screen::FindImage(screen::DestinationHandle());
    if (image == nullptr) return;
    image->dacIndex = index & 255;
    image->dacComponent = 0;
}

int32_t ReadDacComponent() {
    Image* image = screen::FindImage(screen::DestinationHandle());
    if (image == nullptr || image->kind == ImageKind::Argb32) return 0;
    const uint32_t entry = image->palette[static_cast<size_t>(image->dacIndex & 255)];
    const int shift = 16 - 8 * image->dacComponent;
    const int32_t value = static_cast<int32_t>((entry >> shift) & 255) >> 2;
    if (++image->dacComponent == 3) {
        image->dacComponent = 0;
        image->dacIndex = (image->dacIndex + 1) & 255;
    }
    return value;
}
