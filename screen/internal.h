// What the parts of the screen layer share with each other. The program
// includes only screen.h; tests, benchmarks and fuzz targets reach this
// through screen/testing.h.
#pragma once

#include "screen.h"
#include "screen/errors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

enum class ImageKind { Text, Palette, Argb32 };

struct Image {
    ImageKind kind = ImageKind::Argb32;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;           // Argb32: width x height, row after row
    std::vector<uint8_t> indices;         // Palette and Text: width x height, row after row
    std::array<uint32_t, 256> palette{};  // Palette: 0xFFRRGGBB entries
    int32_t transparentIndex = -1;        // Palette only; -1 when none
    uint32_t foreground = 0;
    uint32_t background = 0;
    int32_t cursorRow = 1;
    int32_t cursorCol = 1;
    bool cursorHeld = false;   // text ended exactly at the right edge
    int32_t dacIndex = 0;      // palette port read position
    int32_t dacComponent = 0;  // 0 red, 1 green, 2 blue
    // PutImage's runs of a 32-bit image that it copies from again and again,
    // and how often it has copied from it since its pixels last changed.
    // Every write to the pixels must call PixelsChanged.
    std::shared_ptr<const struct CopySpans> copySpans;
    uint32_t unchangedCopies = 0;
};

// Drops what was worked out from the image's pixels.
inline void PixelsChanged(Image& image) {
    if (image.unchangedCopies != 0) {
        image.copySpans.reset();
        image.unchangedCopies = 0;
    }
}

// The image a handle names, or nullptr. Only the program's thread calls these.
Image* FindImage(ImageHandle handle);
ImageHandle ScreenHandle();
ImageHandle DestinationHandle();
ImageHandle SourceHandle();

// The standard VGA default palette as 0xFFRRGGBB, and the built-in 8x16 font
// (code c, row r at [c * 16 + r], bit 7 leftmost).
const std::array<uint32_t, 256>& DefaultPalette();
const std::array<uint8_t, 4096>& BuiltInFont();

// Program-wide data text for ReadDataNumber; resets the read position.
void SetDataText(std::string_view text);
// The argument text CommandLine gives.
void SetCommandLine(int argc, char** argv);
// The program file's name, shown in error titles.
void SetProgramName(std::string name);
const std::string& ProgramName();

// Closes every open file (flushing what was written).
void CloseAllFiles();
// Reads what it can up to `size` bytes, again after a signal; -1 on an error (errno set).
ssize_t ReadSome(int fd, char* buffer, size_t size);
// Asks for 2 MiB pages over a large buffer where the system offers them: far
// fewer page faults when it is first written. Only a hint.
void AdviseHugePages(void* start, size_t bytes);
// Writes all of `bytes`, again after a signal: 0, or the errno of the failed
// write (ENOSPC when nothing more is taken).
int WriteAll(int fd, std::string_view bytes);
// Zero-filled bytes in a mapping of their own, with transparent huge pages
// asked for: first touching a large buffer page by page costs more than
// filling it, and the memory is given back at once when done, never left in
// the heap.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // `size` bytes held. Throws std::bad_alloc when memory runs out.
    explicit ByteBuffer(size_t size);
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&&) = delete;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }
    // Room for at least `capacity` bytes, those held kept; false when memory runs out.
    bool Reserve(size_t capacity);
    // `n` more bytes of the room are held.
    void Grew(size_t n) { size_ += n; }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};
// ReadLine gives lines of at most this many bytes (1 GiB); a longer one raises
// RuntimeError 5 and ends the file. Tests lower the limit.
inline constexpr size_t DefaultLineLimit = size_t(1) << 30;
void SetLineLimit(size_t bytes);
// ReadLine reads this many bytes at a time.
inline constexpr size_t ReadBlock = size_t(1) << 20;
// The bytes of a file from its position to its end, 0 when unknown.
size_t BytesLeft(int fd);

// Window side: hand the ScreenImage to the display. Called by SelectScreen
// (always) and, until the first PresentFrame, by drawing operations so the
// window refreshes by itself. Cheap when there is no window.
void PublishScreen();
void MaybeAutoRefresh();
// Shows the report in the window's own dialog: 1 for Yes, 0 for No, -1 when
// there is no window to ask in.
int ShowErrorDialog(const ErrorReport& report);
// Keys arrive from the window thread.
void PushKey(const std::string& key);
// Ends the process with `status` after closing files and the window; a
// status 0 becomes 1 when a RuntimeError has been raised.
[[noreturn]] void Shutdown(int status);

// ---- Images, pixels and text ---------------------------------------------
// Larger images are refused (NewImage and LoadImage give -1): 128 Mi pixels,
// 512 MiB for a 32-bit image.
inline constexpr int64_t MaxImagePixels = int64_t(1) << 27;

// Text screens hold one character code per cell; this is a blank cell.
inline constexpr uint8_t BlankCell = 32;

// The PixelWriteRule for one pixel of a 32-bit image: colour c written onto d.
// Exact integer arithmetic; the blends divide by 255, which is odd, so a
// result is never exactly half way and rounding to nearest is rounding half
// to even.
constexpr uint32_t BlendChannel(uint32_t d, uint32_t c, uint32_t a) { return (d * (255 - a) + c * a + 127) / 255; }
constexpr uint32_t CombinedAlpha(uint32_t a, uint32_t da) {
    return (255 * 255 - (255 - a) * (255 - da) + 127) / 255;
}
constexpr uint32_t ApplyPixelRule(uint32_t d, uint32_t c) {
    const uint32_t a = c >> 24;
    if (a == 0) return d;
    if (a == 255) return c;
    const uint32_t alpha = CombinedAlpha(a, d >> 24) << 24;
    if (a == 127 || a == 128) return alpha | (((d & 0xFEFEFEu) + (c & 0xFEFEFEu)) >> 1);
    return alpha | BlendChannel((d >> 16) & 255, (c >> 16) & 255, a) << 16 |
           BlendChannel((d >> 8) & 255, (c >> 8) & 255, a) << 8 | BlendChannel(d & 255, c & 255, a);
}

// Writes one pixel by the PixelWriteRule, skipping pixels outside the image.
// The plain rule that every fast path must match.
void WritePixel(Image& image, int64_t x, int64_t y, uint32_t colour);

// Whether PutImage and glyph drawing take their fast paths (the default) or
// the plain per-pixel rule.
bool FastPaths();

// The image behind a handle, raising RuntimeError 258 (and giving nullptr)
// when there is none.
Image* RequireImage(ImageHandle handle, const SrcLoc& loc);
Image* RequireDestination(const SrcLoc& loc);

// Text-cell grid of an image: at least one row and column, so cursor logic
// never runs on an empty grid.
int32_t TextRows(const Image& image);
int32_t TextColumns(const Image& image);

// Draws glyph `code` of the BuiltInFont with its top-left pixel at (x, y),
// set pixels in `foreground`, the others in `background`, clipped.
void DrawGlyphCell(Image& image, int64_t x, int64_t y, uint8_t code, uint32_t foreground, uint32_t background);

}  // namespace screen
