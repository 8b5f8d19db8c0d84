// Image table, image state and image creation and loading.
#include "screen/testing.h"

#include <stb_image.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace screen {
namespace {

// Handle h names images[-2 - h]; images are never freed, so handles are never
// reused and pointers to images stay valid.
std::vector<std::unique_ptr<Image>> images;
ImageHandle screenImage = 0;
ImageHandle destinationImage = 0;
ImageHandle sourceImage = 0;

ImageHandle AddImage(std::unique_ptr<Image> image) {
    images.push_back(std::move(image));
    return static_cast<ImageHandle>(-1 - static_cast<int64_t>(images.size()));
}

std::unique_ptr<Image> MakeImage(ImageKind kind, int32_t width, int32_t height) {
    auto image = std::make_unique<Image>();
    image->kind = kind;
    image->width = width;
    image->height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (kind) {
    case ImageKind::Argb32:
        image->argb.assign(count, 0u);
        image->foreground = 0xFFFFFFFFu;
        image->background = 0xFF000000u;
        break;
    case ImageKind::Palette:
        image->indices.assign(count, 0);
        image->palette = DefaultPalette();
        image->foreground = 15;
        image->background = 0;
        break;
    case ImageKind::Text:
        image->indices.assign(count, BlankCell);
        image->palette = DefaultPalette();
        image->foreground = 7;
        image->background = 0;
        break;
    }
    return image;
}

// Reads a whole file without trusting its size field (some files report none).
bool ReadWholeFile(const std::string& name, std::vector<unsigned char>& data) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    if (ok && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size < INT_MAX)
        data.reserve(static_cast<size_t>(st.st_size));
    unsigned char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else if (data.size() + static_cast<size_t>(n) > static_cast<size_t>(INT_MAX)) {
            ok = false;  // the decoder takes an int length
        } else {
            data.insert(data.end(), buffer, buffer + n);
        }
    }
    ::close(fd);
    return ok;
}

// The decoder's JPEG reader fills each Huffman table without checking that the
// table's counts fit its 256 entries, and writes past them when they do not.
// False when a JPEG holds such a table where the decoder would read it: every
// marker outside the length of a segment, in scan data and junk too.
bool JpegHuffmanTablesFit(const std::vector<unsigned char>& data) {
    const size_t size = data.size();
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

ImageHandle DecodeImage(const std::vector<unsigned char>& data) {
    const int length = static_cast<int>(data.size());
    int width = 0, height = 0, channels = 0;
    if (!data.empty() && data[0] == 0xFF && !JpegHuffmanTablesFit(data)) return -1;
    // Refuse huge declared sizes before the decoder allocates for them.
    if (!stbi_info_from_memory(data.data(), length, &width, &height, &channels)) return -1;
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > MaxImagePixels) return -1;
    stbi_uc* rgba = stbi_load_from_memory(data.data(), length, &width, &height, &channels, 4);
    if (rgba == nullptr) return -1;
    std::unique_ptr<stbi_uc, void (*)(void*)> owner(rgba, stbi_image_free);
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > MaxImagePixels) return -1;
    auto image = MakeImage(ImageKind::Argb32, width, height);
    // A BMP's pixels are opaque even when its fourth byte holds something.
    const bool opaque = data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
    const size_t count = image->argb.size();
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = rgba + 4 * i;
        const uint32_t alpha = opaque ? 255u : p[3];
        image->argb[i] = alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return AddImage(std::move(image));
}

}  // namespace

Image* FindImage(ImageHandle handle) {
    if (handle > -2) return nullptr;
    const int64_t index = -2 - static_cast<int64_t>(handle);
    if (index >= static_cast<int64_t>(images.size())) return nullptr;
    return images[static_cast<size_t>(index)].get();
}

void FreeImage(ImageHandle handle) {
    if (FindImage(handle) != nullptr) images[static_cast<size_t>(-2 - static_cast<int64_t>(handle))].reset();
}

void ForgetSelectedImages() { screenImage = destinationImage = sourceImage = 0; }

ImageHandle ScreenHandle() { return screenImage; }
ImageHandle DestinationHandle() { return destinationImage; }
ImageHandle SourceHandle() { return sourceImage; }

Image* RequireImage(ImageHandle handle, const SrcLoc& loc) {
    Image* image = FindImage(handle);
    if (image == nullptr) RaiseError(258, loc);
    return image;
}

Image* RequireDestination(const SrcLoc& loc) { return RequireImage(destinationImage, loc); }

int32_t TextRows(const Image& image) {
    const int32_t rows = image.kind == ImageKind::Text ? image.height : image.height / 16;
    return rows < 1 ? 1 : rows;
}

int32_t TextColumns(const Image& image) {
    const int32_t cols = image.kind == ImageKind::Text ? image.width : image.width / 8;
    return cols < 1 ? 1 : cols;
}

}  // namespace screen

using screen::Image;
using screen::ImageKind;

ImageHandle NewImage(int32_t width, int32_t height, int32_t mode, SrcLoc loc) {
    ImageKind kind;
    if (mode == PaletteMode) {
        kind = ImageKind::Palette;
    } else if (mode == Argb32Mode) {
        kind = ImageKind::Argb32;
    } else if (mode == TextMode) {
        kind = ImageKind::Text;
    } else {
        screen::RaiseError(5, loc);
        return -1;
    }
    if (width <= 0 || height <= 0) {
        screen::RaiseError(5, loc);
        return -1;
    }
    if (static_cast<int64_t>(width) * height > screen::MaxImagePixels) return -1;
    try {
        return screen::AddImage(screen::MakeImage(kind, width, height));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

ImageHandle LoadImage(const std::string& fileName, SrcLoc loc) { return LoadImage(fileName, Argb32Mode, loc); }

ImageHandle LoadImage(const std::string& fileName, int32_t mode, SrcLoc loc) {
    if (mode != Argb32Mode) {
        screen::RaiseError(5, loc);
        return -1;
    }
    if (fileName.empty() || fileName.find('\0') != std::string::npos) return -1;
    try {
        std::vector<unsigned char> data;
        if (!screen::ReadWholeFile(fileName, data) || data.empty()) return -1;
        return screen::DecodeImage(data);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void SelectScreen(ImageHandle image, SrcLoc loc) {
    if (screen::RequireImage(image, loc) == nullptr) return;
    screen::screenImage = screen::destinationImage = screen::sourceImage = image;
    screen::PublishScreen();
}

void SelectSource(ImageHandle image, SrcLoc loc) {
    if (screen::RequireImage(image, loc) == nullptr) return;
    screen::sourceImage = image;
}

ImageHandle CurrentSource() { return screen::sourceImage; }

int32_t ImageWidth(SrcLoc loc) { return ImageWidth(screen::destinationImage, loc); }

int32_t ImageWidth(ImageHandle image, SrcLoc loc) {
    const Image* found = screen::RequireImage(image, loc);
    return found ? found->width : 0;
}

int32_t ImageHeight(SrcLoc loc) { return ImageHeight(screen::destinationImage, loc); }

int32_t ImageHeight(ImageHandle image, SrcLoc loc) {
    const Image* found = screen::RequireImage(image, loc);
    return found ? found->height : 0;
}

int32_t PixelSize(ImageHandle image, SrcLoc loc) {
    const Image* found = screen::RequireImage(image, loc);
    if (found == nullptr) return 0;
    switch (found->kind) {
    case ImageKind::Text: return 0;
    case ImageKind::Palette: return 1;
    case ImageKind::Argb32: return 4;
    }
    return 0;
}

Color32 PaletteColor(int32_t index, ImageHandle image, SrcLoc loc) {
    const Image* found = screen::RequireImage(image, loc);
    if (found == nullptr) return 0;
    if (found->kind == ImageKind::Argb32 || index < 0 || index > 255) {
        screen::RaiseError(5, loc);
        return 0;
    }
    return found->palette[static_cast<size_t>(index)] | 0xFF000000u;
}
