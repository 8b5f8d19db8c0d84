// PNG pictures by libspng, row by row straight into the image's pixels.
#include "screen/decode.h"

#include <spng.h>

#include <cstring>

namespace screen {
namespace {

// libspng gives the bytes R, G, B, A; a pixel in memory is 0xAARRGGBB.
void RgbaToArgb(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | (p & 0xFFu) << 16 | (p >> 16 & 0xFFu);
    }
}

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

bool IsPng(const unsigned char* data, size_t size) {
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

Decoded DecodePng(const unsigned char* data, size_t size) {
    Decoded out;
    std::unique_ptr<spng_ctx, ContextFree> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!ctx) return out;
    // The general decoder checks no checksums either; a file it read before still reads.
    // Text and profile chunks are kept in memory: bound them (image data is not held).
    if (spng_set_crc_action(ctx.get(), SPNG_CRC_USE, SPNG_CRC_USE) != 0 ||
        spng_set_chunk_limits(ctx.get(), size_t(1) << 26, size_t(1) << 26) != 0 ||
        spng_set_png_buffer(ctx.get(), data, size) != 0)
        return out;
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return out;
    if (!FitsPixelCap(ihdr.width, ihdr.height)) return TooLargePicture(ihdr.width, ihdr.height);
    size_t length = 0;
    const int32_t width = static_cast<int32_t>(ihdr.width), height = static_cast<int32_t>(ihdr.height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length) != 0 || length != rowBytes * size_t(height))
        return out;
    std::unique_ptr<Image> image = NewArgbImage(width, height);
    uint32_t* pixels = image->argb.data();
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        if (spng_decode_image(ctx.get(), pixels, length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return out;
        RgbaToArgb(pixels, image->argb.size());
    } else {
        // Each row is turned round while it is still in the cache.
        if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) !=
            0)
            return out;
        for (int32_t y = 0; y < height; ++y) {
            uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
            const int error = spng_decode_row(ctx.get(), row, rowBytes);
            if (error != 0 && !(error == SPNG_EOI && y == height - 1)) return out;
            RgbaToArgb(row, static_cast<size_t>(width));
        }
    }
    out.status = DecodeStatus::Decoded;
    out.image = std::move(image);
    return out;
}

}  // namespace screen
