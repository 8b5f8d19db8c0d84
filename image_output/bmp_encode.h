#pragma once
#include "screen/screen.h"

#include <cstddef>
#include <string>
#include <string_view>

// Zero-filled bytes in a mapping of their own, with transparent huge pages
// asked for: first touching a large buffer page by page costs more than
// filling it. Throws std::bad_alloc when memory runs out.
class ByteBuffer {
public:
    explicit ByteBuffer(size_t size);
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&&) = delete;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* data() { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

private:
    char* data_;
    size_t size_;
};

// The bytes of a BMP file for a palette image (8 bits with its colour table)
// or a 32-bit image (24 bits), apart from writing them anywhere. The image
// must be a valid palette or 32-bit image. Both throw std::bad_alloc when
// memory runs out.

// Rows straight from the image's memory into one buffer of the file's size.
ByteBuffer EncodeBmp(ImageHandle image);
// The same bytes by the plain per-pixel rule (ReadPixel per pixel), kept as
// the reference the fast encoder must match.
std::string EncodeBmpPlain(ImageHandle image);
