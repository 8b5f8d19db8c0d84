// The general decoder, stb_image, with the checks that keep it safe: header
// checks for what it mishandles, and its size checked before it allocates.
#include "screen/decode.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <vector>

namespace screen {
namespace {

// The decoder's JPEG reader fills each Huffman table without checking that the
// table's counts fit its 256 entries, and writes past them when they do not.
// False when a JPEG holds such a table where the decoder would read it: every
// marker outside the length of a segment, in scan data and junk too.
bool JpegHuffmanTablesFit(const unsigned char* data, size_t size) {
    const auto at = [&](size_t i) -> unsigned { return i < size ? data[i] : 0u; };  // 0 past the end, as it reads
    size_t p = 0;
    while (p < size) {
        if (data[p] != 0xFF) {
            ++p;
            continue;
        }
        while (p < size && data[p] == 0xFF) ++p;
        if (p >= size) break;
        const unsigned marker = data[p++];
        // Stuffed bytes, restarts, start of image and TEM stand alone; end of image ends it.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) break;
        const size_t length = at(p) << 8 | at(p + 1);
        if (length < 2) break;  // refused by the decoder
        if (marker == 0xC4) {
            size_t q = p + 2;
            int64_t left = static_cast<int64_t>(length) - 2;
            while (left > 0) {
                const unsigned kind = at(q++);
                if ((kind >> 4) > 1 || (kind & 15) > 3) break;  // refused by the decoder
                size_t count = 0;
                for (int i = 0; i < 16; ++i) count += at(q++);
                if (count > 256) return false;
                q += count;
                left -= 17 + static_cast<int64_t>(count);
            }
        }
        p += length;
    }
    return true;
}

bool IsPnm(const unsigned char* data, size_t size) {
    return size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6');
}

// The decoder's PSD reader "removes the matte" of a picture with an alpha
// channel by float conversions that leave the byte range on some pixels.
bool IsPsdWithAlpha(const unsigned char* data, size_t size) {
    return size >= 14 && std::memcmp(data, "8BPS", 4) == 0 && (data[12] << 8 | data[13]) >= 4;
}

// The decoder's PNM reader overruns its buffer on 16-bit samples (a maximum
// value over 255), and its numbers overflow past nine digits.
bool PnmHeaderIsSafe(const unsigned char* data, size_t size) {
    if (!IsPnm(data, size)) return true;
    size_t p = 2;
    long value = 0;
    for (int field = 0; field < 3; ++field) {
        for (;;) {  // blanks and comments, as the decoder skips them
            while (p < size && (data[p] == ' ' || (data[p] >= '\t' && data[p] <= '\r'))) ++p;
            if (p < size && data[p] == '#') {
                while (p < size && data[p] != '\n' && data[p] != '\r') ++p;
                continue;
            }
            break;
        }
        int digits = 0;
        value = 0;
        while (p < size && data[p] >= '0' && data[p] <= '9') {
            if (++digits > 9) return false;
            value = value * 10 + (data[p++] - '0');
        }
        if (digits == 0) return false;
    }
    return value >= 1 && value <= 255;
}

}  // namespace

bool HeaderIsSafe(const unsigned char* data, size_t size) {
    return PnmHeaderIsSafe(data, size) && !IsPsdWithAlpha(data, size);
}

namespace {

uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A BMP proper: "BM" and a size field equal to the file size. Its pixels are
// opaque even when its fourth byte holds something.
bool IsSizedBmp(const unsigned char* data, size_t size) {
    return size >= 6 && data[0] == 'B' && data[1] == 'M' && Le32(data + 2) == size;
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

}  // namespace

Decoded DecodeGeneral(const unsigned char* data, size_t size) {
    Decoded out;
    if (size == 0 || size > static_cast<size_t>(INT_MAX)) return out;  // the decoder takes an int length
    const int length = static_cast<int>(size);
    if (data[0] == 0xFF && !JpegHuffmanTablesFit(data, size)) return out;
    if (!HeaderIsSafe(data, size)) return out;
    // Refuse huge declared sizes before the decoder allocates for them.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return out;
    // A top-down BMP declares a negative height.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M' && height < 0 && height != INT_MIN) height = -height;
    if (width <= 0 || height <= 0) return out;
    if (!FitsPixelCap(width, height)) return TooLargePicture(width, height);
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!rgba || width <= 0 || height <= 0 || !FitsPixelCap(width, height)) return out;
    std::unique_ptr<Image> image = NewArgbImage(width, height);
    const bool opaque = IsSizedBmp(data, size);
    const size_t count = image->argb.size();
    const stbi_uc* p = rgba.get();
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint32_t alpha = opaque ? 255u : p[3];
        image->argb[i] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    out.status = DecodeStatus::Decoded;
    out.image = std::move(image);
    return out;
}

}  // namespace screen
