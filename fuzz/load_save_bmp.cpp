// LoadImage of arbitrary files, then SaveBmp of what loaded and a decode of
// the BMP: the file is as the format says, and every pixel's red, green and
// blue come back (the alpha of an opaque picture too).
#include "fuzz_support.h"

#include "image_output/bmp.h"
#include "screen/testing.h"

#include <fstream>
#include <iterator>

namespace {

uint32_t U32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// Keep each input quick: saving reads every pixel through the screen layer,
// and a huge picture shows nothing that a small one does not. The layer's
// memory budget refuses larger pictures before they are decoded.
constexpr int64_t MaxSavedPixels = int64_t(1) << 12;
constexpr int64_t PictureBudget = int64_t(1) << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::AnswerYes();
    // As in the program, some image is the screen (and source) before a save.
    static const ImageHandle screenImage = [] {
        const ImageHandle h = NewImage(64, 32, Argb32Mode);
        SelectScreen(h);
        screen::SetImageMemoryBudget(64 * 32 * 4 + PictureBudget);
        return h;
    }();
    (void)screenImage;
    const std::string path = fuzz::WriteInput("picture", data, size);
    const ImageHandle image = LoadImage(path, 32);
    FUZZ_CHECK(fuzz::TakeErrors().empty(), "LoadImage raises no error");
    if (image == -1) return 0;
    const screen::Image* loaded = screen::FindImage(image);
    FUZZ_CHECK(loaded != nullptr && loaded->kind == screen::ImageKind::Argb32, "a 32-bit image");
    const int32_t width = loaded->width, height = loaded->height;
    FUZZ_CHECK(width > 0 && height > 0 && int64_t{width} * height <= screen::MaxImagePixels, "size");
    FUZZ_CHECK(loaded->argb.size() == static_cast<size_t>(width) * static_cast<size_t>(height), "pixels");
    if (int64_t{width} * height > MaxSavedPixels) {
        screen::FreeImage(image);
        return 0;
    }

    const ImageHandle sourceBefore = CurrentSource();
    const std::string out = fuzz::Folder() + "/out.bmp";
    SaveBmp(image, out);
    const std::vector<int32_t> saveErrors = fuzz::TakeErrors();
    FUZZ_CHECK(saveErrors.empty(),
               ("SaveBmp raised " + std::to_string(saveErrors.empty() ? 0 : saveErrors[0])).c_str());
    FUZZ_CHECK(CurrentSource() == sourceBefore, "the source image is kept");

    std::ifstream in(out, std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    FUZZ_CHECK(bmp.size() == 54 + stride * static_cast<size_t>(height), "file size");
    FUZZ_CHECK(bmp.compare(0, 2, "BM") == 0 && bmp.compare(6, 4, "ZNTA") == 0, "signature");
    FUZZ_CHECK(U32(bmp, 2) == bmp.size() && U32(bmp, 10) == 54 && U32(bmp, 14) == 40, "header");
    FUZZ_CHECK(U32(bmp, 18) == static_cast<uint32_t>(width) && U32(bmp, 22) == static_cast<uint32_t>(height),
               "width and height");
    FUZZ_CHECK(U32(bmp, 34) == stride * static_cast<size_t>(height), "pixel data size");

    // The rows as stored, bottom row first, and as the decoder reads them back.
    const ImageHandle back = LoadImage(out, 32);
    FUZZ_CHECK(back != -1, "the BMP decodes");
    const screen::Image* decoded = screen::FindImage(back);
    FUZZ_CHECK(decoded->width == width && decoded->height == height, "decoded size");
    loaded = screen::FindImage(image);
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = 54 + stride * static_cast<size_t>(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const uint32_t rgb = loaded->argb[i] & 0x00FFFFFFu;
            const size_t at = row + static_cast<size_t>(x) * 3;
            const uint32_t stored = static_cast<uint32_t>(static_cast<uint8_t>(bmp[at])) |
                                    static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 1])) << 8 |
                                    static_cast<uint32_t>(static_cast<uint8_t>(bmp[at + 2])) << 16;
            FUZZ_CHECK(stored == rgb, "stored pixel");
            FUZZ_CHECK(decoded->argb[i] == (0xFF000000u | rgb), "decoded pixel");
        }
        for (size_t pad = row + static_cast<size_t>(width) * 3; pad < row + stride; ++pad)
            FUZZ_CHECK(bmp[pad] == 0, "row padding");
    }
    screen::FreeImage(image);
    screen::FreeImage(back);
    std::remove(out.c_str());
    return 0;
}
