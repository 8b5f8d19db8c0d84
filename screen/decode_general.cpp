// The general decoder, stb_image, with the checks that keep it safe: header
// checks for what it mishandles, and its size checked before it allocates.
#include "screen/decode.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace screen {
namespace {

bool IsPnm(const unsigned char* data, size_t size) {
    return size >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6');
}

// The decoder's PSD reader "removes the matte" of a picture with an alpha
// channel by float conversions that leave the byte range on some pixels.
bool IsPsdWithAlpha(const unsigned char* data, size_t size) {
    return size >= 14 && std::memcmp(data, "8BPS", 4) == 0 && (data[12] << 8 | data[13]) >= 4;
}

struct PnmHeader {
    bool read = false;  // three numbers of at most nine digits each
    long width = 0, height = 0, maxValue = 0;
    size_t pixels = 0;  // where the samples start
};

// The header as the decoder reads it: blanks and comments before each
// number, and one byte after the last.
PnmHeader ReadPnmHeader(const unsigned char* data, size_t size) {
    PnmHeader header;
    size_t p = 2;
    long values[3] = {};
    for (long& value : values) {
        for (;;) {
            while (p < size && (data[p] == ' ' || (data[p] >= '\t' && data[p] <= '\r'))) ++p;
            if (p < size && data[p] == '#') {
                while (p < size && data[p] != '\n' && data[p] != '\r') ++p;
                continue;
            }
            break;
        }
        int digits = 0;
        while (p < size && data[p] >= '0' && data[p] <= '9') {
            if (++digits > 9) return header;
            value = value * 10 + (data[p++] - '0');
        }
        if (digits == 0) return header;
    }
    header.read = true;
    header.width = values[0];
    header.height = values[1];
    header.maxValue = values[2];
    header.pixels = p + 1;
    return header;
}

// The decoder's PNM reader overruns its buffer on 16-bit samples (a maximum
// value over 255), and its numbers overflow past nine digits.
bool PnmHeaderIsSafe(const unsigned char* data, size_t size) {
    if (!IsPnm(data, size)) return true;
    const PnmHeader header = ReadPnmHeader(data, size);
    return header.read && header.maxValue >= 1 && header.maxValue <= 255;
}

}  // namespace

JpegMarkers WalkJpeg(const unsigned char* data, size_t size) {
    JpegMarkers found;
    const auto at = [&](size_t i) -> unsigned { return i < size ? data[i] : 0u; };  // 0 past the end, as it reads
    size_t p = 0;
    while (p < size) {
        const void* next = std::memchr(data + p, 0xFF, size - p);
        if (next == nullptr) break;
        p = static_cast<size_t>(static_cast<const unsigned char*>(next) - data);
        while (p < size && data[p] == 0xFF) ++p;
        if (p >= size) break;
        const unsigned marker = data[p++];
        // Stuffed bytes, restarts, start of image and TEM stand alone; end of image ends it.
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9) break;
        const size_t length = at(p) << 8 | at(p + 1);
        if (length < 2) break;  // refused by the decoders
        if (marker == 0xDA) ++found.scans;
        if (marker == 0xC4) {
            size_t q = p + 2;
            int64_t left = static_cast<int64_t>(length) - 2;
            while (left > 0) {
                const unsigned kind = at(q++);
                if ((kind >> 4) > 1 || (kind & 15) > 3) break;  // refused by the decoder
                size_t count = 0;
                for (int i = 0; i < 16; ++i) count += at(q++);
                if (count > 256) found.huffmanTablesFit = false;
                q += count;
                left -= 17 + static_cast<int64_t>(count);
            }
        }
        p += length;
    }
    return found;
}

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

// Reads a file as the decoder does, noting when it reads past the end: there
// it takes zeros (or leaves pixels unwritten) and still reports success.
struct Cursor {
    const unsigned char* data;
    size_t size;
    uint64_t at = 0;
    bool ranOut = false;

    void Skip(uint64_t n) {
        if (n > size || at > size - n) ranOut = true;
        at = std::min<uint64_t>(at + n, uint64_t(size) + 1);
    }
    uint32_t Byte() {
        const uint32_t b = at < size ? data[at] : 0;
        Skip(1);
        return b;
    }
    uint32_t Le16() { return Byte() | Byte() << 8; }
    uint32_t Be16() { return Byte() << 8 | Byte(); }
    uint32_t Le32() { return Le16() | Le16() << 16; }
    uint32_t Be32() { return Be16() << 16 | Be16(); }
    // The decoder's own skip: a negative count goes to the end.
    void SkipSigned(int64_t n) {
        if (n < 0) {
            at = std::max<uint64_t>(at, size);
        } else {
            Skip(static_cast<uint64_t>(n));
        }
    }
};

bool BmpEndsEarly(const unsigned char* data, size_t size) {
    Cursor c{data, size};
    c.Skip(10);
    const int64_t offset = static_cast<int32_t>(c.Le32());
    const int64_t headerSize = static_cast<int32_t>(c.Le32());
    int64_t extra = 14;
    const bool core = headerSize == 12;
    const int64_t width = core ? c.Le16() : c.Le32();
    const int64_t height = core ? c.Le16() : std::abs(static_cast<int64_t>(static_cast<int32_t>(c.Le32())));
    c.Skip(2);
    const uint32_t bits = c.Le16();
    if (!core && (headerSize == 40 || headerSize == 56) && (bits == 16 || bits == 32) && c.Le32() == 3)
        extra += 12;  // the masks after the header
    if (!core && headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return false;  // refused by the decoder
    c.at = 0;
    c.Skip(static_cast<uint64_t>(extra + headerSize));
    if (c.ranOut) return true;
    int64_t paletteSize = 0;
    if (core && bits < 24) paletteSize = (offset - extra - 24) / 3;
    if (!core && bits < 16) paletteSize = (offset - extra - headerSize) >> 2;
    if (bits < 16) {
        const int64_t entry = core ? 3 : 4;
        if (paletteSize > 0) c.Skip(static_cast<uint64_t>(paletteSize * entry));
        c.SkipSigned(offset - extra - headerSize - paletteSize * entry);
    } else {
        c.SkipSigned(offset - extra - headerSize);
    }
    int64_t rowBytes = 4 * width;
    if (bits == 1) rowBytes = (width + 7) >> 3;
    if (bits == 4) rowBytes = (width + 1) >> 1;
    if (bits == 8) rowBytes = width;
    if (bits == 16) rowBytes = 2 * width;
    if (bits == 24) rowBytes = 3 * width;
    const int64_t pad = bits <= 16 || bits == 24 ? (-rowBytes) & 3 : 0;
    // The padding of the last row is not needed.
    if (height > 0) c.Skip(static_cast<uint64_t>((height - 1) * (rowBytes + pad) + rowBytes));
    return c.ranOut;
}

bool PnmEndsEarly(const unsigned char* data, size_t size) {
    const PnmHeader header = ReadPnmHeader(data, size);
    const uint64_t samples = uint64_t(header.width) * uint64_t(header.height) * (data[1] == '6' ? 3 : 1);
    return header.pixels > size || samples > size - header.pixels;
}

bool TgaEndsEarly(const unsigned char* data, size_t size) {
    Cursor c{data, size};
    const uint32_t idLength = c.Byte(), indexed = c.Byte(), type = c.Byte();
    const uint32_t paletteStart = c.Le16(), paletteLength = c.Le16(), paletteBits = c.Byte();
    c.Skip(4);
    const uint64_t width = c.Le16(), height = c.Le16();
    const uint32_t bits = c.Byte();
    c.Skip(1);
    if (c.ranOut) return true;
    const bool rle = type >= 8, grey = (rle ? type - 8 : type) == 3;
    const uint32_t sampleBits = indexed ? paletteBits : bits;
    const bool rgb16 = sampleBits == 15 || (sampleBits == 16 && !(grey && !indexed));
    const uint64_t components = sampleBits == 16 && grey && !indexed ? 2 : sampleBits / 8;
    c.Skip(idLength);
    if (indexed) {
        c.Skip(paletteStart);
        c.Skip(uint64_t(paletteLength) * (rgb16 ? 2 : components));
    }
    const uint64_t pixelBytes = indexed ? (bits == 8 ? 1 : 2) : rgb16 ? 2 : components;
    const uint64_t pixels = width * height;
    if (!rle) {
        c.Skip(pixels * pixelBytes);
        return c.ranOut;
    }
    for (uint64_t i = 0; i < pixels && !c.ranOut;) {
        const uint32_t command = c.Byte();
        const uint64_t run = 1 + (command & 127);
        c.Skip((command & 128) != 0 ? pixelBytes : std::min(run, pixels - i) * pixelBytes);
        i += run;
    }
    return c.ranOut;
}

bool PsdEndsEarly(const unsigned char* data, size_t size) {
    Cursor c{data, size};
    c.Skip(12);
    const uint64_t channels = std::min<uint32_t>(c.Be16(), 4);
    const uint64_t height = c.Be32(), width = c.Be32();
    const uint32_t depth = c.Be16();
    c.Skip(2);
    for (int section = 0; section < 3; ++section) c.SkipSigned(static_cast<int32_t>(c.Be32()));
    const uint32_t compression = c.Be16();
    if (c.ranOut) return true;
    const uint64_t pixels = width * height;
    if (compression == 0) {
        c.Skip(channels * pixels * (depth / 8));
        return c.ranOut;
    }
    c.Skip(height * (c.data[12] << 8 | c.data[13]) * 2);  // the byte counts of the rows, not used
    for (uint64_t channel = 0; channel < channels; ++channel) {
        for (uint64_t done = 0; done < pixels && !c.ranOut;) {
            const uint32_t length = c.Byte();
            if (length == 128) continue;
            const uint64_t run = length < 128 ? length + 1 : 257 - length;
            if (run > pixels - done) return false;  // refused by the decoder
            c.Skip(length < 128 ? run : 1);
            done += run;
        }
    }
    return c.ranOut;
}

// The first picture of a GIF ends early when its chain of data blocks does.
bool GifEndsEarly(const unsigned char* data, size_t size) {
    Cursor c{data, size};
    c.Skip(10);
    const uint32_t flags = c.Byte();
    c.Skip(2);
    if ((flags & 0x80) != 0) c.Skip(3u << ((flags & 7) + 1));
    const auto skipBlocks = [&] {
        for (uint32_t length = c.Byte(); length != 0 && !c.ranOut; length = c.Byte()) c.Skip(length);
    };
    while (!c.ranOut) {
        const uint32_t introducer = c.Byte();
        if (introducer == 0x21) {
            c.Skip(1);
            skipBlocks();
        } else if (introducer == 0x2C) {
            c.Skip(8);
            const uint32_t local = c.Byte();
            if ((local & 0x80) != 0) c.Skip(3u << ((local & 7) + 1));
            c.Skip(1);  // the LZW code size
            skipBlocks();
            return c.ranOut;
        } else {
            return false;  // refused by the decoder
        }
    }
    return true;
}

// Whether a BMP, PGM/PPM, TGA, PSD or GIF ends before its picture does, read as
// the decoder reads it (which other format it is, it knows by the first
// bytes; a TGA has none of its own).
bool PixelDataEndsEarly(const unsigned char* data, size_t size) {
    const auto starts = [&](const char* magic) {
        const size_t n = std::strlen(magic);
        return size >= n && std::memcmp(data, magic, n) == 0;
    };
    if (starts("BM")) return BmpEndsEarly(data, size);
    if (IsPnm(data, size)) return PnmEndsEarly(data, size);
    if (starts("8BPS")) return PsdEndsEarly(data, size);
    if (starts("GIF8")) return GifEndsEarly(data, size);
    for (const char* other : {"\xFF\xD8", "\x89PNG", "\x53\x80\xF6\x34", "#?"})
        if (starts(other)) return false;
    return TgaEndsEarly(data, size);
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

Decoded Refused(const char* why) {
    Decoded out;
    out.status = DecodeStatus::Refused;
    out.why = why;
    return out;
}

}  // namespace

Decoded DecodeGeneral(const unsigned char* data, size_t size) {
    Decoded out;
    if (size == 0 || size > static_cast<size_t>(INT_MAX)) return out;  // the decoder takes an int length
    const int length = static_cast<int>(size);
    if (data[0] == 0xFF) {
        const JpegMarkers markers = WalkJpeg(data, size);
        if (markers.scans > MaxJpegScans) return Refused("its JPEG data has more than 500 scans");
        // The decoder's JPEG reader writes past a Huffman table whose counts do not fit.
        if (!markers.huffmanTablesFit) return Refused("its JPEG data is damaged (a Huffman table too large)");
    }
    if (!HeaderIsSafe(data, size)) return out;
    // Refuse huge declared sizes before the decoder allocates for them.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return out;
    // A top-down BMP declares a negative height.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M' && height < 0 && height != INT_MIN) height = -height;
    if (width <= 0 || height <= 0) return out;
    if (!FitsPixelCap(width, height)) return TooLargePicture(width, height);
    if (PixelDataEndsEarly(data, size)) return Refused("its data ends early");
    std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!rgba || width <= 0 || height <= 0 || !FitsPixelCap(width, height))
        return Refused("its picture data is damaged");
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
