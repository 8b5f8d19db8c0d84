// The BMP writer: 24 bits for a 32-bit image, 8 bits with a colour table for a
// palette image. The whole file is built in memory, then put under its name
// in one write.
#include "image_output/bmp.h"

#include "image_output/bmp_encode.h"

void SaveBmp(ImageHandle image, const std::string& fileName) {
    const PixelView pixels = ViewPixels(image);
    const int32_t kind = pixels.pixelSize;
    // An invalid handle has raised its error (answered Yes to go on): no image, so no file.
    if (kind == 0 && pixels.width == 0) return;
    if (kind == 0) {
        PrintText("Text modes unsupported!", true);
        EndAfterKeyPress();
    }
    if (kind != 1 && kind != 4) return;  // the encoder needs a palette or 32-bit image

    std::string name = fileName;
    if (LCase(Right(fileName, 4)) != ".bmp") name += ".bmp";
    ReplaceFile(name, BmpFileSize(pixels), [&pixels](char* out) { EncodeBmpInto(pixels, out); });
}
