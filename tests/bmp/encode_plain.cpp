/*
 * Builds the reference BMP bytes for an image pixel by pixel: a 54-byte header, a 256-entry colour
 * table for one-byte pixels, then rows read through ReadPixel from the bottom up, each padded to
 * four bytes. The three size fields start as zero and are patched in once their values are known.
 */
#include "tests/bmp/encode_plain.h"

std::string EncodeBmpPlain(ImageHandle image) {
    const int32_t bits = PixelSize(image) == 1 ? 8 : 24;
    const int32_t width = ImageWidth(image);
    const int32_t height = ImageHeight(image);

    // Header; the three size fields are filled in once their values are known.
    std::string file = "BM" + Int32Bytes(0) + "ZNTA" + Int32Bytes(0) + Int32Bytes(40) +
                       Int32Bytes(static_cast<uint32_t>(width)) + Int32Bytes(static_cast<uint32_t>(height)) +
                       Int16Bytes(1) + Int16Bytes(bits) + Int32Bytes(0) + Int32Bytes(0) + StringOf(16, 0);
    if (bits == 8) {
        for (int32_t i = 0; i <= 255; ++i) {
            const Color32 c = PaletteColor(i, image);
            file += Chr(c & 255);
            file += Chr((c / 256) & 255);
            file += Chr((c / 65536) & 255);
            file += Chr(0);
        }
    }
    // MidAssign counts from 1, so position 11 is the data-offset field at byte 10: 54 for 24 bits,
    // or 54 + 1024 = 1078 with the colour table.
    MidAssign(file, 11, Int32Bytes(static_cast<uint32_t>(file.size())));

    const ImageHandle previousSource = CurrentSource();
    SelectSource(image);
    const int32_t rowBytes = bits == 8 ? width : width * 3;
    // The outer % 4 turns a full word into no padding: 5 pixels of 24 bits make 15 bytes and 1 pad
    // byte, while 4 pixels make 12 bytes and none.
    const std::string pad = StringOf((4 - rowBytes % 4) % 4, 0);
    std::string pixels;
    for (int32_t y = height - 1; y >= 0; --y) {
        std::string row;
        for (int32_t x = 0; x <= width - 1; ++x) {
            const auto v = static_cast<uint32_t>(ReadPixel(x, y));  // low 32 bits
            if (bits == 24) {
                // The first three little-endian bytes are blue, green and red; alpha is dropped.
                row += Left(Int32Bytes(v), 3);
            } else {
                row += Chr(v & 255);
            }
        }
        pixels += row;
        pixels += pad;
    }
    SelectSource(previousSource);
    MidAssign(file, 35, Int32Bytes(static_cast<uint32_t>(pixels.size())));
    file += pixels;
    MidAssign(file, 3, Int32Bytes(static_cast<uint32_t>(file.size())));
    return file;
}
