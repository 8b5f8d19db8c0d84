// PutImage: rectangle copies between images and within one, the plain
// per-pixel reference and the fast paths proved equal to it.
#include "screen/testing.h"

#include <algorithm>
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
[[gnu::always_inline]] inline void RowArgb(uint32_t* out, const uint32_t* in, int64_t n, const Image&) {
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

}  // namespace

// The runs of each row of a 32-bit image, in order: alpha 0 is left out (such
// pixels leave the target as it is, so they are never read), opaque pixels are
// copied as a whole run or, where one colour repeats, filled; the other alphas
// blend.
struct CopySpans {
    enum Kind : uint8_t { Copy, Fill, Blend };
    struct Run {
        int32_t x, n;
        Kind kind;
        uint32_t colour;  // Fill
    };
    std::vector<uint32_t> rowStart;  // row y: runs[rowStart[y]] to runs[rowStart[y + 1] - 1]
    std::vector<Run> runs;
    bool worth = false;  // false when the runs are too short to beat RowArgb
    // A palette image instead: its pixels as opaque 32-bit ones, alpha 0 for
    // the TransparentIndex it had then (alpha 0 leaves the target as it is, as
    // that index does), so that they copy as 32-bit pixels.
    std::vector<uint32_t> argb;
    int32_t transparentIndex = -1;
};

namespace {

// Larger images are copied by RowArgb: the runs would cost more memory than a
// copy or two is worth.
constexpr size_t MaxSpanPixels = size_t{1} << 22;
// A repeated colour is filled from this many pixels on.
constexpr int64_t MinFill = 16;

std::shared_ptr<const CopySpans> MakeSpans(const Image& image) {
    auto spans = std::make_shared<CopySpans>();
    std::vector<CopySpans::Run>& runs = spans->runs;
    const int64_t w = image.width, h = image.height;
    const auto add = [&](int64_t x, int64_t n, CopySpans::Kind kind, uint32_t colour) {
        runs.push_back({static_cast<int32_t>(x), static_cast<int32_t>(n), kind, colour});
    };
    spans->rowStart.reserve(static_cast<size_t>(h) + 1);
    for (int64_t y = 0; y < h; ++y) {
        spans->rowStart.push_back(static_cast<uint32_t>(runs.size()));
        const uint32_t* row = image.argb.data() + y * w;
        for (int64_t x = 0; x < w;) {
            const uint32_t a = row[x] >> 24;
            int64_t end = x + 1;
            if (a == 0) {
                while (end < w && (row[end] >> 24) == 0) ++end;
            } else if (a != 255) {
                while (end < w && (row[end] >> 24) - 1 < 254) ++end;
                add(x, end - x, CopySpans::Blend, 0);
            } else {
                while (end < w && (row[end] >> 24) == 255) ++end;
                int64_t copyFrom = x;
                for (int64_t i = x; i < end;) {
                    int64_t j = i + 1;
                    while (j < end && row[j] == row[i]) ++j;
                    if (j - i >= MinFill) {
                        if (copyFrom < i) add(copyFrom, i - copyFrom, CopySpans::Copy, 0);
                        add(i, j - i, CopySpans::Fill, row[i]);
                        copyFrom = j;
                    }
                    i = j;
                }
                if (copyFrom < end) add(copyFrom, end - copyFrom, CopySpans::Copy, 0);
            }
            x = end;
        }
    }
    spans->rowStart.push_back(static_cast<uint32_t>(runs.size()));
    spans->worth = runs.size() * 16 <= image.argb.size();
    return spans;
}

std::shared_ptr<const CopySpans> MakeConverted(const Image& image) {
    auto spans = std::make_shared<CopySpans>();
    spans->worth = true;
    spans->transparentIndex = image.transparentIndex;
    spans->argb.resize(image.indices.size());
    for (size_t i = 0; i < image.indices.size(); ++i) {
        const uint8_t index = image.indices[i];
        spans->argb[i] = index == image.transparentIndex ? 0u : image.palette[index] | 0xFF000000u;
    }
    return spans;
}

// What a 1:1 copy onto a 32-bit image takes from the source from its second
// copy on, while the source's pixels stay as they are: the runs of a 32-bit
// image, the 32-bit pixels of a palette image. nullptr when it is copied
// pixel group by pixel group instead.
const CopySpans* SpansFor(Image& image) {
    if (image.kind == ImageKind::Text || image.argb.size() + image.indices.size() > MaxSpanPixels) return nullptr;
    const bool palette = image.kind == ImageKind::Palette;
    if (image.unchangedCopies < 2) {
        if (++image.unchangedCopies < 2) return nullptr;
        image.copySpans = palette ? MakeConverted(image) : MakeSpans(image);
    } else if (palette && image.copySpans->transparentIndex != image.transparentIndex) {
        image.copySpans = MakeConverted(image);
    }
    return image.copySpans->worth ? image.copySpans.get() : nullptr;
}

// A 1:1 copy of 32-bit pixels by the source's runs, cut to the columns and rows
// copied; the same pixels as RowArgb row by row.
void CopyBySpans(const Image& source, const CopySpans& spans, Image& destination, const Axis& xs, const Axis& ys) {
    const int64_t x1 = xs.sourceFirst, x2 = x1 + xs.count;
    const CopySpans::Run* runs = spans.runs.data();
    for (int64_t j = 0; j < ys.count; ++j) {
        const int64_t sy = ys.sourceFirst + j;
        const uint32_t* in = source.argb.data() + sy * source.width;
        uint32_t* out = destination.argb.data() + (ys.first + j) * destination.width + xs.first;  // source x1
        const CopySpans::Run* run = runs + spans.rowStart[static_cast<size_t>(sy)];
        const CopySpans::Run* end = runs + spans.rowStart[static_cast<size_t>(sy) + 1];
        if (x1 > 0) run = std::partition_point(run, end, [x1](const CopySpans::Run& r) { return r.x + r.n <= x1; });
        for (; run != end && run->x < x2; ++run) {
            const int64_t a = std::max<int64_t>(run->x, x1), n = std::min<int64_t>(run->x + run->n, x2) - a;
            uint32_t* o = out + (a - x1);
            switch (run->kind) {
            case CopySpans::Copy: std::memcpy(o, in + a, static_cast<size_t>(n) * sizeof(uint32_t)); break;
            case CopySpans::Fill: std::fill_n(o, n, run->colour); break;
            case CopySpans::Blend:
                for (int64_t k = 0; k < n; ++k) o[k] = ApplyPixelRule(o[k], in[a + k]);
                break;
            }
        }
    }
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

// `spans`, the source's runs, serve a 1:1 copy onto a 32-bit image.
void CopyFast(const Image& source, Image& destination, const Box& t, const Box& s,
              const CopySpans* spans = nullptr) {
    std::vector<int64_t> xSamples, ySamples;
    const Axis xs = MakeAxis(t.x1, t.Width(), s.x1, s.Width(), destination.width, source.width, xSamples);
    if (xs.count == 0) return;
    const Axis ys = MakeAxis(t.y1, t.Height(), s.y1, s.Height(), destination.height, source.height, ySamples);
    if (ys.count == 0) return;
    if (spans != nullptr && destination.kind == ImageKind::Argb32 && xs.samples == nullptr &&
        ys.samples == nullptr) {
        if (source.kind == ImageKind::Argb32) {
            CopyBySpans(source, *spans, destination, xs, ys);
            return;
        }
        const int64_t sw = source.width, dw = destination.width;
        const uint32_t* in = spans->argb.data() + ys.sourceFirst * sw + xs.sourceFirst;
        uint32_t* out = destination.argb.data() + ys.first * dw + xs.first;
        for (int64_t j = 0; j < ys.count; ++j, in += sw, out += dw) RowArgb(out, in, xs.count, source);
        return;
    }
    ChooseCopy(source, destination)(source, destination, xs, ys);
}

// A copy within one image: only the source rectangle's pixels that lie in the
// image are read, so only those are kept as they were before the copy, and
// only when the pixels written can meet them.
void CopyWithin(Image& image, const Box& t, const Box& s) {
    const Box read{std::max<int64_t>(s.x1, 0), std::max<int64_t>(s.y1, 0), std::min<int64_t>(s.x2, image.width - 1),
                   std::min<int64_t>(s.y2, image.height - 1)};
    if (read.x1 > read.x2 || read.y1 > read.y2) return;
    const Box written{std::max<int64_t>(t.x1, 0), std::max<int64_t>(t.y1, 0),
                      std::min<int64_t>(t.x2, image.width - 1), std::min<int64_t>(t.y2, image.height - 1)};
    if (written.x1 > read.x2 || read.x1 > written.x2 || written.y1 > read.y2 || read.y1 > written.y2) {
        CopyFast(image, image, t, s);
        return;
    }
    // The samples all lie in s; those outside the image are skipped, so the
    // part kept, with s moved by as much, skips the very same ones.
    // Kept between calls, so that small copies allocate nothing; large ones
    // give their memory back.
    static Image kept;
    kept.kind = image.kind;
    kept.width = static_cast<int32_t>(read.Width());
    kept.height = static_cast<int32_t>(read.Height());
    kept.transparentIndex = image.transparentIndex;
    if (image.kind == ImageKind::Palette) kept.palette = image.palette;
    const size_t w = static_cast<size_t>(read.Width());
    const auto keep = [&](auto& to, const auto& from) {
        to.resize(w * static_cast<size_t>(read.Height()));
        for (int64_t y = read.y1; y <= read.y2; ++y)
            std::copy_n(from.begin() + static_cast<ptrdiff_t>(y * image.width + read.x1), w,
                        to.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y - read.y1) * w));
    };
    if (image.kind == ImageKind::Argb32) {
        keep(kept.argb, image.argb);
    } else {
        keep(kept.indices, image.indices);
    }
    CopyFast(kept, image, t, {s.x1 - read.x1, s.y1 - read.y1, s.x2 - read.x1, s.y2 - read.y1});
    if (kept.argb.capacity() + kept.indices.capacity() > (size_t{1} << 20)) {
        kept.argb = {};
        kept.indices = {};
    }
}

void DoPutImage(const Rect& target, ImageHandle sourceHandle, ImageHandle destinationHandle, const Rect* sourceRect,
                const SrcLoc& loc) {
    Image* source = RequireImage(sourceHandle, loc);
    if (source == nullptr) return;
    Image* destination = RequireImage(destinationHandle, loc);
    if (destination == nullptr) return;
    if (source->kind == ImageKind::Text || destination->kind == ImageKind::Text ||
        (source->kind == ImageKind::Argb32 && destination->kind == ImageKind::Palette)) {
        RaiseError(Error::IllegalFunctionCall, loc);
        return;
    }
    const Box t = Normalise(target);
    const Box s = sourceRect ? Normalise(*sourceRect) : Box{0, 0, source->width - 1L, source->height - 1L};
    PixelsChanged(*destination);
    if (!fastPaths) {
        // A copy within one image reads the pixels as they were before it.
        std::unique_ptr<Image> copy;
        if (source == destination) copy = std::make_unique<Image>(*source);
        CopyPlain(copy ? *copy : *source, *destination, t, s);
    } else if (source != destination) {
        const bool oneToOne = t.Width() == s.Width() && t.Height() == s.Height();
        const bool spans = oneToOne && destination->kind == ImageKind::Argb32;
        CopyFast(*source, *destination, t, s, spans ? SpansFor(*source) : nullptr);
    } else {
        CopyWithin(*destination, t, s);
    }
    MaybeAutoRefresh();
}

}  // namespace

void SetFastPaths(bool on) { fastPaths = on; }
bool FastPaths() { return fastPaths; }

}  // namespace screen

void PutImage(Rect target, ImageHandle source, ImageHandle destination, SrcLoc loc) {
    screen::DoPutImage(target, source, destination, nullptr, loc);
}

void PutImage(Rect target, ImageHandle source, ImageHandle destination, Rect sourceRect, SrcLoc loc) {
    screen::DoPutImage(target, source, destination, &sourceRect, loc);
}
