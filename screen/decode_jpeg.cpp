// JPEG pictures by libjpeg-turbo, straight into the image's pixels.
#include "screen/decode.h"

#include <turbojpeg.h>

namespace screen {
namespace {

struct HandleFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

bool IsJpeg(const unsigned char* data, size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

Decoded DecodeJpeg(const unsigned char* data, size_t size) {
    Decoded out;
    std::unique_ptr<void, HandleFree> handle(tjInitDecompress());
    if (!handle) return out;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // A warning (junk before a marker, say) is no reason to refuse the file.
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return out;
    if (width <= 0 || height <= 0) return out;
    if (!FitsPixelCap(width, height)) return TooLargePicture(width, height);
    std::unique_ptr<Image> image = NewArgbImage(width, height);
    // BGRA bytes are 0xAARRGGBB in memory, and the library sets every alpha byte to 255.
    // A file with endless progressive scans is refused rather than decoded for minutes.
    // After a warning (such as a file that ends early) every pixel is still written.
    unsigned char* pixels = reinterpret_cast<unsigned char*>(image->argb.data());
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), pixels, width, width * 4, height,
                      TJPF_BGRA, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return out;
    out.status = DecodeStatus::Decoded;
    out.image = std::move(image);
    return out;
}

}  // namespace screen
