// JPEG pictures by libjpeg-turbo, straight into the image's pixels.
#include "screen/decode.h"

#include <turbojpeg.h>

#include <cstring>

namespace screen {
namespace {

struct HandleFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// A file the library refuses is broken: handing it on would let the general
// decoder, which has fewer limits, spend hours on it (endless scans).
Decoded Refused(void* handle) {
    Decoded out;
    out.status = DecodeStatus::Refused;
    out.why = std::strstr(tjGetErrorStr2(handle), "scans") != nullptr
                  ? "its JPEG data has more than 500 scans"
                  : "its JPEG data is damaged or of a kind this program does not read";
    return out;
}

}  // namespace

bool IsJpeg(const unsigned char* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

Decoded DecodeJpeg(const unsigned char* data, size_t size) {
    Decoded out;
    if (WalkJpeg(data, size).scans > MaxJpegScans) {
        out.status = DecodeStatus::Refused;
        out.why = "its JPEG data has more than 500 scans";
        return out;
    }
    std::unique_ptr<void, HandleFree> handle(tjInitDecompress());
    if (!handle) return out;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // A warning (junk before a marker, say) is no reason to refuse the file.
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING) {
        // Limits of the library, not faults of the file: sampling factors that
        // its API has no name for, a side over 65500 pixels. The general
        // decoder reads those (within its own scan limit).
        const char* error = tjGetErrorStr2(handle.get());
        if (std::strstr(error, "subsampling") != nullptr || std::strstr(error, "Maximum supported image dimension"))
            return out;
        return Refused(handle.get());
    }
    if (width <= 0 || height <= 0) return Refused(handle.get());
    // No RGB from CMYK here: the general decoder reads those.
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return out;
    if (!FitsPixelCap(width, height)) return TooLargePicture(width, height);
    std::unique_ptr<Image> image = NewArgbImage(width, height);
    // BGRA bytes are 0xAARRGGBB in memory, and the library sets every alpha byte to 255.
    // A file with endless progressive scans is refused rather than decoded for minutes.
    // After a warning (such as a file that ends early) every pixel is still written.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(image->argb.data());
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), pixels, width, width * 4, height,
                      TJPF_BGRA, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return Refused(handle.get());
    out.status = DecodeStatus::Decoded;
    out.image = std::move(image);
    return out;
}

}  // namespace screen
