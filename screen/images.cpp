// Image table, image state and image creation and loading.
#include "screen/testing.h"

#include "screen/decode.h"
#include "screen/prefetch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace screen {
namespace {

// Handle h names images[-2 - h]; images are never freed, so handles are never
// reused and pointers to images stay valid.
std::vector<std::unique_ptr<Image>> images;
// Handle 0 means no image is selected: FindImage gives nullptr for any handle above -2, so 0 never
// names an image. SelectScreen sets all three, SelectSource sets only the source, and
// ForgetSelectedImages puts all three back to 0.
ImageHandle screenImage = 0;
ImageHandle destinationImage = 0;
ImageHandle sourceImage = 0;

// The bytes of pixels of every live image (atomic: pictures may be decoded
// away from the main thread) and the budget they share (0: the default).
std::atomic<int64_t> liveImageBytes{0};
// When positive, ImageMemoryBudget returns this instead of the budget it works out from physical
// memory; SetImageMemoryBudget stores it, and 0 or less brings the computed budget back.
std::atomic<int64_t> budgetForTests{0};

// Four bytes per 32-bit pixel plus one per index byte; the palette is not counted. AddImage adds
// and FreeImage subtracts this same figure, so liveImageBytes stays the sum over live images only
// while their pixel vectors keep their size.
int64_t ImageBytes(const Image& image) {
    return static_cast<int64_t>(image.argb.size() * sizeof(uint32_t) + image.indices.size());
}

// After push_back the image sits at index size - 1, and -1 - size equals -2 - (size - 1). Example:
// the first image gives size 1 and handle -2, which FindImage maps back to index 0; the second
// gives -3.
ImageHandle AddImage(std::unique_ptr<Image> image) {
    liveImageBytes += ImageBytes(*image);
    images.push_back(std::move(image));
    return static_cast<ImageHandle>(-1 - static_cast<int64_t>(images.size()));
}

// The pixel count is multiplied in size_t, so a product beyond int32 range does not wrap. New
// 32-bit images are opaque black with an opaque white foreground. Palette images use indices 15
// and 0. Text images are filled with blank cells and use index 7 on 0.
std::unique_ptr<Image> MakeImage(ImageKind kind, int32_t width, int32_t height) {
    auto image = std::make_unique<Image>();
    image->kind = kind;
    image->width = width;
    image->height = height;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    switch (kind) {
    case ImageKind::Argb32:
        // Reserving first lets the huge-page hint cover the storage before assign writes the
        // zeros, so that first touch is what the hint applies to.
        image->argb.reserve(count);
        AdviseHugePages(image->argb.data(), count * sizeof(uint32_t));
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

// Why a file could not be read, for the line that names it.
std::string ReadFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "no permission to read it";
    case ENOMEM: return "not enough memory to read it";
    default: return std::string("it cannot be read: ") + std::strerror(error);
    }
}

// Reads a whole regular file without trusting its size field (some files
// report none). Anything else (a FIFO, a device, a folder) is refused without
// blocking on it; reading stops at the decoders' bound of INT_MAX bytes.
// Empty when read, else why not.
std::string ReadWholeFile(const std::string& name, ByteBuffer& bytes) {
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal. Any file that is not regular is
    // refused by the checks below before any read happens.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return ReadFailure(errno);
    std::string why;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = ReadFailure(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
    } else if (st.st_size >= INT_MAX) {
        why = "it is 2 GiB or larger, more than this program reads";
    } else if (!bytes.Reserve(
                   std::max<size_t>(static_cast<size_t>(st.st_size) + 1, 65536))) {  // + 1: the end seen at once
        why = ReadFailure(ENOMEM);
    }
    while (why.empty()) {
        // A file that grew, or reports no size, gets more room as it goes.
        if (bytes.size() == bytes.capacity()) {
            if (bytes.capacity() >= static_cast<size_t>(INT_MAX)) {
                why = "it is 2 GiB or larger, more than this program reads";
                break;
            }
            if (!bytes.Reserve(std::min(bytes.capacity() * 2, static_cast<size_t>(INT_MAX)))) {
                why = ReadFailure(ENOMEM);
                break;
            }
        }
        const ssize_t n = ReadSome(fd, bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
        if (n < 0) {
            // A set `why` ends the loop on the next test, and the descriptor is still closed
            // below.
            why = ReadFailure(errno);
        } else if (n == 0) {
            break;
        } else {
            bytes.Grew(static_cast<size_t>(n));
        }
    }
    ::close(fd);
    // The decoders take an int length.
    if (why.empty() && bytes.size() > static_cast<size_t>(INT_MAX))
        why = "it is 2 GiB or larger, more than this program reads";
    // An empty file is refused here, because there is nothing for the decoders to read.
    if (why.empty() && bytes.size() == 0) why = "it is empty";
    return why;
}

void ReportTooLarge(int64_t width, int64_t height) {
    std::fprintf(stderr, "%s: the picture is too large: %lld x %lld pixels, more than the limit of %lld pixels\n",
                 ProgramName().c_str(), static_cast<long long>(width), static_cast<long long>(height),
                 static_cast<long long>(MaxImagePixels));
    std::fflush(stderr);
}

// One line that names the file and why it gave no picture. Control bytes in
// the name are shown as '?', to keep it one line.
void ReportNotLoaded(const std::string& fileName, const std::string& why) {
    std::string name = fileName;
    // Bytes below 0x20 and 0x7F become '?', so a name with a newline still gives one line of
    // output.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    std::fprintf(stderr, "%s: cannot load picture \"%s\": %s\n", ProgramName().c_str(), name.c_str(), why.c_str());
    std::fflush(stderr);
}

std::string OverBudget(int64_t width, int64_t height) {
    const int64_t MiB = int64_t(1) << 20;
    // The needed MiB are rounded up and the budget MiB rounded down. Example: 1000 x 1000 needs
    // 4000000 bytes, and (4000000 + 1048575) / 1048576 gives 4 MiB.
    return std::to_string(width) + " x " + std::to_string(height) + " pixels need " +
           std::to_string((width * height * 4 + MiB - 1) / MiB) + " MiB, more than is left of the budget of " +
           std::to_string(ImageMemoryBudget() / MiB) + " MiB for all pictures together";
}

ImageHandle DecodeImage(const std::string& fileName, const ByteBuffer& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    // A PNG is libpng's alone: what it refuses is broken, and the general
    // decoder's PNG reader is not safe on such files. A JPEG that libjpeg-turbo
    // cannot give as RGB (CMYK) goes on to the general decoder; one it
    // refuses goes nowhere.
    Decoded decoded;
    // The PNG test chooses both the decoder and the fallback message for a failure that gives no
    // reason.
    const bool png = IsPng(data, size);
    if (png) {
        decoded = DecodePng(data, size);
    } else {
        if (IsJpeg(data, size)) decoded = DecodeJpeg(data, size);
        // The general decoder runs whenever the status is Failed at this point.
        if (decoded.status == DecodeStatus::Failed) decoded = DecodeGeneral(data, size);
    }
    switch (decoded.status) {
    case DecodeStatus::Decoded: return AddImage(std::move(decoded.image));
    case DecodeStatus::TooLarge: ReportTooLarge(decoded.width, decoded.height); break;
    case DecodeStatus::OverBudget: ReportNotLoaded(fileName, OverBudget(decoded.width, decoded.height)); break;
    case DecodeStatus::Failed:
    case DecodeStatus::Refused:
        ReportNotLoaded(fileName, decoded.why != nullptr ? decoded.why
                                  : png                  ? "its PNG data is damaged or ends early"
                                                         : "not a picture this program reads");
        break;
    }
    // -1 never names an image, because FindImage accepts only -2 and below.
    return -1;
}

}  // namespace

void AdviseHugePages(void* start, size_t bytes) {
    constexpr uintptr_t Huge = uintptr_t(1) << 21;
    // Huge is 2 MiB, and buffers under 8 MiB are skipped. begin rounds up and end rounds down to 2
    // MiB bounds. Example: start 0x1234000 with 16 MiB gives begin 0x1400000 and end 0x2200000, so
    // 14 MiB is advised.
    if (bytes < 4 * Huge) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(start) + Huge - 1) & ~(Huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(Huge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool FitsPixelCap(int64_t width, int64_t height) {
    // Each side is checked against INT32_MAX before the product, and && stops early, so width *
    // height cannot overflow int64. The budget is then tested at 4 bytes per pixel.
    return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX &&
           width * height <= MaxImagePixels && FitsImageBudget(width * height * int64_t{sizeof(uint32_t)});
}

int64_t ImageMemoryBudget() {
    if (const int64_t forTests = budgetForTests.load(); forTests > 0) return forTests;
    // Worked out only once: half of physical memory, capped at ImageBudgetCeiling, or the ceiling
    // itself when sysconf gives no answer.
    static const int64_t budget = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
        if (pages <= 0 || pageSize <= 0) return ImageBudgetCeiling;
        return std::min(ImageBudgetCeiling, int64_t{pages} * pageSize / 2);
    }();
    return budget;
}

int64_t LiveImageBytes() { return liveImageBytes.load(); }

// The room left is the budget minus live bytes. Once the live bytes pass the budget, the room is
// negative and any positive request fails.
bool FitsImageBudget(int64_t bytes) { return bytes <= ImageMemoryBudget() - liveImageBytes.load(); }

void SetImageMemoryBudget(int64_t bytes) { budgetForTests = bytes; }

std::unique_ptr<Image> NewArgbImage(int32_t width, int32_t height) {
    return MakeImage(ImageKind::Argb32, width, height);
}

Decoded TooLargePicture(int64_t width, int64_t height) {
    Decoded out;
    // These are the same tests as FitsPixelCap without the budget, so a size that passes them was
    // refused only for memory, and it is reported as OverBudget.
    out.status =
        width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX && width * height <= MaxImagePixels
            ? DecodeStatus::OverBudget
            : DecodeStatus::TooLarge;
    out.width = width;
    out.height = height;
    return out;
}

Image* FindImage(ImageHandle handle) {
    // 0, -1 and positive handles name nothing. A freed slot holds a null pointer, so its handle
    // also gives nullptr.
    if (handle > -2) return nullptr;
    const int64_t index = -2 - static_cast<int64_t>(handle);
    if (index >= static_cast<int64_t>(images.size())) return nullptr;
    return images[static_cast<size_t>(index)].get();
}

void FreeImage(ImageHandle handle) {
    if (const Image* image = FindImage(handle)) {
        liveImageBytes -= ImageBytes(*image);
        // The slot stays in the vector, so later handles keep their indices. A second FreeImage
        // finds nullptr and subtracts nothing.
        images[static_cast<size_t>(-2 - static_cast<int64_t>(handle))].reset();
    }
}

void ForgetSelectedImages() { screenImage = destinationImage = sourceImage = 0; }

ImageHandle ScreenHandle() { return screenImage; }
ImageHandle DestinationHandle() { return destinationImage; }
ImageHandle SourceHandle() { return sourceImage; }

Image* RequireImage(ImageHandle handle, const SrcLoc& loc) {
    Image* image = FindImage(handle);
    if (image == nullptr) RaiseError(Error::InvalidHandle, loc);
    return image;
}

Image* RequireDestination(const SrcLoc& loc) { return RequireImage(destinationImage, loc); }

int32_t TextRows(const Image& image) {
    // A text image counts cells directly. A pixel image counts 8 x 16 glyph cells. Example: 640 x
    // 480 gives 60 rows and 80 columns, and a 10-pixel-high image gives 0 rows, which is raised to
    // 1.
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
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return -1;
    }
    // A bad mode or a size of zero or less raises IllegalFunctionCall. A size over the pixel cap,
    // or running out of memory, gives -1 without an error.
    if (width <= 0 || height <= 0) {
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return -1;
    }
    // The product is taken in int64, since 65536 x 65536 would overflow int32.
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
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return -1;
    }
    if (fileName.empty() || fileName.find('\0') != std::string::npos) {
        screen::ReportNotLoaded(fileName, "no such file");
        return -1;
    }
    try {
        // A picture decoded ahead for this name is taken as it is, and the file is not read again.
        if (std::unique_ptr<Image> ready = screen::TakePrefetched(fileName))
            return screen::AddImage(std::move(ready));
        screen::ByteBuffer data;
        if (const std::string why = screen::ReadWholeFile(fileName, data); !why.empty()) {
            screen::ReportNotLoaded(fileName, why);
            return -1;
        }
        return screen::DecodeImage(fileName, data);
    } catch (const std::bad_alloc&) {
        screen::ReportNotLoaded(fileName, "not enough memory to decode it");
        return -1;
    }
}

void SelectScreen(ImageHandle image, SrcLoc loc) {
    if (screen::RequireImage(image, loc) == nullptr) return;
    // Drawing and copying both follow the new screen, and PublishScreen hands it to the display.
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
    // The result is bytes per pixel, and text images have no pixels.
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
        screen::RaiseError(screen::Error::IllegalFunctionCall, loc);
        return 0;
    }
    // The alpha byte is forced to 0xFF. Text images also carry a palette, so they are accepted
    // here.
    return found->palette[static_cast<size_t>(index)] | 0xFF000000u;
}

PixelView ViewPixels(ImageHandle image, SrcLoc loc) {
    const Image* found = screen::RequireImage(image, loc);
    // Text images get pixel size 0 and all three pointers null. The pointers point into the
    // image's own vectors.
    if (found == nullptr) return {0, 0, 0, nullptr, nullptr, nullptr};
    PixelView view{found->width, found->height, PixelSize(image, loc), nullptr, nullptr, nullptr};
    if (found->kind == ImageKind::Argb32) view.argb = found->argb.data();
    if (found->kind == ImageKind::Palette) {
        view.indices = found->indices.data();
        view.palette = found->palette.data();
    }
    return view;
}
