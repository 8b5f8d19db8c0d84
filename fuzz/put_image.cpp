// PutImage with arbitrary rectangles, image kinds and sizes: the fast paths
// give exactly what the plain per-pixel rule gives, with the same errors,
// and nothing reads or writes outside an image.
#include "fuzz_support.h"

#include "screen/testing.h"

#include <climits>

namespace {

// Mostly small sizes, 0 and negative ones included; now and then any 32-bit value.
int32_t Size(fuzz::Bytes& in) {
    const uint8_t pick = in.U8();
    if (pick < 8) return static_cast<int32_t>(in.U32());
    return static_cast<int8_t>(in.U8());
}

// Coordinates near the images, and now and then anywhere in 32 bits.
int32_t Coordinate(fuzz::Bytes& in) {
    const uint8_t pick = in.U8();
    if (pick < 16) return static_cast<int32_t>(in.U32());
    if (pick < 24) return pick < 20 ? INT32_MIN + pick : INT32_MAX - pick;
    return static_cast<int16_t>(in.U16()) / 64;
}

int32_t Mode(uint8_t pick) {
    switch (pick % 5) {
    case 0: return PaletteMode;
    case 1: return TextMode;
    default: return Argb32Mode;
    }
}

// Two images with the same kind, size and pixels, or -1 where none could be made.
struct Twins {
    ImageHandle a = -1, b = -1;
};

Twins MakeTwins(int32_t width, int32_t height, int32_t mode, fuzz::Bytes& in) {
    Twins t;
    // Large images make slow inputs and tell nothing that small ones do not.
    if (width > 0 && height > 0 && int64_t{width} * height > 4096 &&
        int64_t{width} * height <= screen::MaxImagePixels)
        return t;
    t.a = NewImage(width, height, mode);
    t.b = NewImage(width, height, mode);
    fuzz::TakeErrors();
    screen::Image* a = screen::FindImage(t.a);
    screen::Image* b = screen::FindImage(t.b);
    if (a == nullptr || b == nullptr) return t;
    const uint32_t seed = in.U32() | 1;
    uint32_t state = seed;
    const uint8_t alphas[] = {0, 255, 127, 128, 1, 254};
    for (auto& pixel : a->argb) {
        state = state * 1664525u + 1013904223u;
        pixel = (state & 0x00FFFFFFu) | uint32_t{alphas[(state >> 24) % 6]} << 24;
        if ((state >> 28) == 0) pixel = (state >> 8) & 0xFF000000u;  // any alpha now and then
    }
    for (auto& index : a->indices) {
        state = state * 1664525u + 1013904223u;
        index = static_cast<uint8_t>(state >> 24);
    }
    if (a->kind == screen::ImageKind::Palette && (seed & 2)) a->transparentIndex = (seed >> 8) & 255;
    *b = *a;
    return t;
}

bool SamePixels(ImageHandle x, ImageHandle y) {
    const screen::Image* a = screen::FindImage(x);
    const screen::Image* b = screen::FindImage(y);
    if (a == nullptr || b == nullptr) return a == b;
    return a->argb == b->argb && a->indices == b->indices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AnswerYes();
    fuzz::Bytes in{data, size};
    const uint8_t flags = in.U8();
    const int32_t sourceMode = Mode(in.U8()), destinationMode = Mode(in.U8());
    const int32_t sw = Size(in), sh = Size(in);
    Twins source = MakeTwins(sw, sh, sourceMode, in);
    Twins destination = source;
    const bool within = (flags & 1) != 0;  // a copy inside one image
    if (!within) {
        const int32_t dw = Size(in), dh = Size(in);
        destination = MakeTwins(dw, dh, destinationMode, in);
    }
    const Rect target{Coordinate(in), Coordinate(in), Coordinate(in), Coordinate(in)};
    const bool withSourceRect = (flags & 2) != 0;
    const Rect sourceRect{Coordinate(in), Coordinate(in), Coordinate(in), Coordinate(in)};

    const Twins made[2] = {source, destination};
    // Now and then a handle that names nothing.
    if (flags & 4) source.a = source.b = (flags & 8) ? -1 : 0;

    std::vector<int32_t> errors[2];
    for (int pass = 0; pass < 2; ++pass) {
        screen::SetFastPaths(pass == 0);
        const ImageHandle s = pass == 0 ? source.a : source.b;
        const ImageHandle d = pass == 0 ? destination.a : destination.b;
        if (withSourceRect) PutImage(target, s, d, sourceRect);
        else PutImage(target, s, d);
        errors[pass] = fuzz::TakeErrors();
    }
    screen::SetFastPaths(true);
    FUZZ_CHECK(errors[0] == errors[1], "the same errors");
    FUZZ_CHECK(SamePixels(destination.a, destination.b), "fast paths equal the plain rule");
    for (const Twins& t : made) {
        screen::FreeImage(t.a);
        screen::FreeImage(t.b);
    }
    return 0;
}
