// The BMP writer: 24 bits for a 32-bit image, 8 bits with a colour table for a
// palette image. The whole file is built in memory, then put under its name
// in one write.
#include "image_output/bmp.h"

#include "image_output/bmp_encode.h"
#include "image_output/replace_file.h"
#include "screen/internal.h"

#include <new>

void SaveBmp(ImageHandle image, const std::string& fileName) {
    const int32_t kind = PixelSize(image);
    if (kind == 0) {
        PrintText("Text modes unsupported!", true);
        EndAfterKeyPress();
    }
    if (kind != 1 && kind != 4) return;  // the encoder needs a palette or 32-bit image

    std::string name = fileName;
    if (LCase(Right(fileName, 4)) != ".bmp") name += ".bmp";
    try {
        const ByteBuffer file = EncodeBmp(image);
        ReplaceFile(name, file.view());
    } catch (const std::bad_alloc&) {
        screen::RaiseError(7, SrcLoc::current());
    }
}
