// BMP encoding: the header, an 8-bit file's colour table, then the rows from
// the bottom one up, each padded to whole 4-byte words.
#include "image_output/bmp_encode.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The rows are copied as whole 32-bit pixels, blue byte first.
static_assert(std::endian::native == std::endian::little);

void Put32(char* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 255);
}

struct Layout {
    bool eight;
    size_t width, height, stride, offset, pixelBytes;
};

Layout LayoutOf(const PixelView& pixels) {
    const bool eight = pixels.pixelSize == 1;
    const auto width = static_cast<size_t>(pixels.width);
    const auto height = static_cast<size_t>(pixels.height);
    const size_t rowBytes = eight ? width : width * 3;
    const size_t stride = rowBytes + (4 - rowBytes % 4) % 4;
    const size_t offset = eight ? 54 + 1024 : 54;
    return {eight, width, height, stride, offset, stride * height};
}

// One row of 24-bit pixels from `x` on: four bytes per pixel, the fourth
// overwritten by the next pixel; the last pixel gets three, so the padding
// stays zero.
void PackRowFrom(const uint32_t* pixel, char* row, size_t x, size_t width) {
    for (; x + 1 < width; ++x) std::memcpy(row + 3 * x, &pixel[x], 4);
    const uint32_t last = pixel[width - 1];
    std::memcpy(row + 3 * (width - 1), &last, 3);
}

#if defined(__x86_64__)
// Four pixels at a time: their twelve colour bytes by one shuffle, stored as
// sixteen whose last four the next store overwrites. It stops while a store
// still ends inside the row's own pixel bytes; the rest goes by PackRowFrom.
__attribute__((target("ssse3"))) void PackRowSsse3(const uint32_t* pixel, char* row, size_t width) {
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixel + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * x), _mm_shuffle_epi8(four, drop));
    }
    PackRowFrom(pixel, row, x, width);
}

const bool HasSsse3 = __builtin_cpu_supports("ssse3");
#endif

void PackRow(const uint32_t* pixel, char* row, size_t width) {
#if defined(__x86_64__)
    if (HasSsse3) return PackRowSsse3(pixel, row, width);
#endif
    PackRowFrom(pixel, row, 0, width);
}

}  // namespace

size_t BmpFileSize(const PixelView& pixels) {
    const Layout layout = LayoutOf(pixels);
    return layout.offset + layout.pixelBytes;
}

void EncodeBmpInto(const PixelView& pixels, char* const out) {
    const auto [eight, width, height, stride, offset, pixelBytes] = LayoutOf(pixels);
    // Zero-filled: the padding and the header's zero fields stay as they are.
    std::memcpy(out, "BM", 2);
    Put32(out + 2, static_cast<uint32_t>(offset + pixelBytes));
    std::memcpy(out + 6, "ZNTA", 4);
    Put32(out + 10, static_cast<uint32_t>(offset));
    Put32(out + 14, 40);
    Put32(out + 18, static_cast<uint32_t>(pixels.width));
    Put32(out + 22, static_cast<uint32_t>(pixels.height));
    out[26] = 1;
    out[28] = eight ? 8 : 24;
    Put32(out + 34, static_cast<uint32_t>(pixelBytes));
    if (eight) {
        for (size_t i = 0; i < 256; ++i) {
            // Blue, green, red and a zero byte.
            Put32(out + 54 + 4 * i, pixels.palette[i] & 0xFFFFFFu);
        }
        for (size_t y = 0; y < height; ++y)
            std::memcpy(out + offset + (height - 1 - y) * stride, pixels.indices + y * width, width);
        return;
    }
    for (size_t y = 0; y < height; ++y)
        PackRow(pixels.argb + y * width, out + offset + (height - 1 - y) * stride, width);
}
