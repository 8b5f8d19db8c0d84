// PNG pictures by libpng, row by row straight into the image's pixels.
#include "screen/decode.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace screen {
namespace {

// The signature and IHDR, which libpng reads first and checks as a whole
// before it asks for anything after them.
constexpr size_t HeaderBytes = 8 + 12 + 13;

struct Source {
    const unsigned char* data;
    size_t size;
    size_t at;
    bool pastHeader;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->at >= HeaderBytes) source->pastHeader = true;
    if (length > source->size - source->at) png_error(png, "cut short");
    std::memcpy(out, source->data + source->at, length);
    source->at += length;
}

// libpng's own handler would print the message; the caller only needs to know.
[[noreturn]] void GiveUp(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void NoWarning(png_structp, png_const_charp) {}

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// The two steps that call libpng: a failure jumps back to their setjmp, so
// nothing in them has a destructor.
bool ReadHeader(const Reader& reader) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_info(reader.png, reader.info);
    return true;
}

// Every row is written whole before the call ends. Nothing after the image
// data is read: a file cut there, in the last checksum or before IEND, is
// read as before (the pixels are all there).
bool ReadPixels(const Reader& reader, png_bytepp rows, size_t rowBytes, uint32_t height) {
    png_structp png = reader.png;
    if (setjmp(png_jmpbuf(png))) {
        // libpng counts a row done once it is in `rows`: after the last one it
        // moves on to pass 7 (interlaced) or to row `height`.
        const bool interlaced = png_get_interlace_type(png, reader.info) != PNG_INTERLACE_NONE;
        return interlaced ? png_get_current_pass_number(png) >= 7 : png_get_current_row_number(png) >= height;
    }
    // Whatever the kind of PNG: 8-bit B, G, R, A, which is 0xAARRGGBB in memory.
    // Samples of 16 bits keep their high byte; the palette and tRNS give alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, reader.info);
    if (png_get_rowbytes(png, reader.info) != rowBytes) return false;
    png_read_image(png, rows);
    return true;
}

}  // namespace

bool IsPng(const unsigned char* data, size_t size) {
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

Decoded DecodePng(const unsigned char* data, size_t size) {
    Decoded out;
    Reader reader;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, GiveUp, NoWarning);
    if (reader.png == nullptr) return out;
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) return out;
    Source source{data, size, 0, false};
    png_set_read_fn(reader.png, &source, ReadFromMemory);
    // The general decoder checks no checksums either; a file it read before still reads.
    png_set_crc_action(reader.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // The pixel cap bounds the size, not libpng's own default limits.
    png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // Only IHDR, PLTE, tRNS, IDAT and IEND make the pixels: every other chunk
    // is skipped unread, however many or large (none is kept in memory).
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Fewer, larger pieces of the compressed image for zlib.
    png_set_compression_buffer_size(reader.png, size_t(1) << 16);
    const bool header = ReadHeader(reader);
    const png_uint_32 declaredWidth = png_get_image_width(reader.png, reader.info);
    const png_uint_32 declaredHeight = png_get_image_height(reader.png, reader.info);
    // A sound IHDR of a size over the cap is too large, whatever follows it
    // (even nothing).
    if (source.pastHeader && !FitsPixelCap(declaredWidth, declaredHeight))
        return TooLargePicture(declaredWidth, declaredHeight);
    if (!header) return out;
    const int32_t width = static_cast<int32_t>(declaredWidth), height = static_cast<int32_t>(declaredHeight);
    std::unique_ptr<Image> image = NewArgbImage(width, height);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = reinterpret_cast<png_bytep>(image->argb.data() + y * static_cast<size_t>(width));
    if (!ReadPixels(reader, rows.data(), static_cast<size_t>(width) * 4, declaredHeight)) return out;
    out.status = DecodeStatus::Decoded;
    out.image = std::move(image);
    return out;
}

}  // namespace screen
