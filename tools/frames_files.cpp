// Frame files: names, GIF and PNG writing, contact sheets.
#include "frames_art.h"

#include <gif_lib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace frames {

// stb's default level 8 is slow for little gain on these pictures; set once,
// before any writer thread starts.
[[maybe_unused]] const bool pngLevelSet = (stbi_write_png_compression_level = 5, true);

// Pads to at least two digits: 7 gives prefix + "07" + extension, 123 gives three digits; 16 chars
// hold any int.
std::string FrameFileName(const FrameSet& set, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(set.prefix) + digits + set.extension;
}

// The output starts all zero, so transparent pixels stay fully transparent black; every other
// pixel is copied opaque from its palette entry. `pixels` must hold width * height entries.
RgbaImage ToRgba(const IndexedImage& image) {
    RgbaImage out{image.width, image.height, std::vector<uint8_t>(size_t(image.width) * image.height * 4)};
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const uint8_t index = image.pixels[i];
        if (index == image.transparent) continue;
        const Rgb8 c = image.palette[index];
        out.rgba[i * 4 + 0] = c.r;
        out.rgba[i * 4 + 1] = c.g;
        out.rgba[i * 4 + 2] = c.b;
        out.rgba[i * 4 + 3] = 255;
    }
    return out;
}

// Writes one frame as a single-image GIF89a with one global map. The map size is the smallest
// power of two no less than the palette, at least 2; a 5-entry palette gives 8 entries and 3 bits.
bool WriteGif(const std::string& path, const IndexedImage& image) {
    // A GIF colour map holds a power of two entries, at least 2.
    int mapSize = 2, bits = 1;
    while (mapSize < static_cast<int>(image.palette.size())) mapSize *= 2, ++bits;
    ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
    if (!map) return false;
    for (int i = 0; i < mapSize; ++i) {
        // Entries beyond the palette are filled black.
        const Rgb8 c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Rgb8{};
        map->Colors[i] = GifColorType{c.r, c.g, c.b};
    }
    int error = 0;
    // Opened here, not by the GIF library, whose create mode is 0600: a frame
    // file gets the umask's mode like every other file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    GifFileType* gif = fd < 0 ? nullptr : EGifOpenFileHandle(fd, &error);
    if (!gif) {
        // If the file opened but the GIF writer did not, the descriptor is closed here; once the
        // writer has it, EGifCloseFile closes it.
        if (fd >= 0) ::close(fd);
        GifFreeMapObject(map);
        return false;
    }
    EGifSetGifVersion(gif, true);  // the transparent colour needs GIF89a
    // The screen background is the transparent entry. From here each step runs only while `ok`
    // holds, but the close further down always runs.
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, bits, image.transparent, map) == GIF_OK;

    // The graphic control extension is what carries the transparent index; no delay, since each
    // frame is a file of its own.
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = image.transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&gcb, extension);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    // Not interlaced and without a local map, so the global map applies.
    ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(image.width);
    // Rows are copied one at a time into `row`, stopping at the first line that fails.
    for (int y = 0; ok && y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) row[x] = image.pixels[size_t(y) * image.width + x];
        ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
    }
    // The close comes first so it runs even after a failure; a failed close also makes the result
    // false.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    return ok;
}

bool WritePng(const std::string& path, const RgbaImage& image) {
    // The stride is exactly width * 4; stb gives 0 on failure.
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

// Every cell is the size of the first image, with 8-pixel gaps around and between: 19 frames of
// 384 x 336 in 5 columns make 4 rows and a 1968 x 1400 sheet. Larger images are cropped, and
// smaller ones leave gap colour.
RgbaImage ContactSheet(const std::vector<RgbaImage>& images, int columns) {
    if (images.empty()) return {};
    const int gap = 8;
    const int cellW = images[0].width, cellH = images[0].height;
    const int rows = (static_cast<int>(images.size()) + columns - 1) / columns;
    RgbaImage sheet;
    sheet.width = columns * cellW + (columns + 1) * gap;
    sheet.height = rows * cellH + (rows + 1) * gap;
    sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 0);
    for (int y = 0; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) {
            uint8_t* p = &sheet.rgba[(size_t(y) * sheet.width + x) * 4];
            // The whole sheet is first painted opaque dark grey; each cell is then overwritten.
            p[0] = p[1] = p[2] = 40;  // frame gaps
            p[3] = 255;
        }
    for (size_t n = 0; n < images.size(); ++n) {
        const RgbaImage& image = images[n];
        const int left = gap + static_cast<int>(n % columns) * (cellW + gap);
        const int top = gap + static_cast<int>(n / columns) * (cellH + gap);
        for (int y = 0; y < image.height && y < cellH; ++y)
            for (int x = 0; x < image.width && x < cellW; ++x) {
                const uint8_t* s = &image.rgba[(size_t(y) * image.width + x) * 4];
                uint8_t* d = &sheet.rgba[(size_t(top + y) * sheet.width + left + x) * 4];
                // 12-pixel squares, counted from the cell's corner.
                const int checker = ((x / 12 + y / 12) % 2) ? 150 : 200;
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<uint8_t>((s[k] * s[3] + checker * (255 - s[3]) + 127) / 255);
            }
    }
    return sheet;
}

namespace {

// The two walker sets are one drawing in two palettes.
static_assert(FrameSets[0].count == WarriorFrames && FrameSets[1].count == WarriorFrames);

// Each warrior frame is drawn once, scaled by 3, then written in both palettes. `ok = ... && ok`
// keeps going after a failure, so every file is still attempted.
bool WriteWalkers(const std::string& folder, const std::string& sheetFolder) {
    namespace fs = std::filesystem;
    const auto& sets = FrameSets;
    bool ok = true;
    std::vector<RgbaImage> sheetA, sheetB;
    for (int i = 0; i < WarriorFrames; ++i) {
        // One drawing, two palettes.
        const IndexedImage base = ScaleNearest(DrawWarrior(i), WarriorScale);
        // A factor of 1.0 keeps the saturation.
        const IndexedImage a = TurnPalette(base, 30, 1.0);
        const IndexedImage b = TurnPalette(base, 152, 0.48);
        ok = WriteGif((fs::path(folder) / FrameFileName(sets[0], i + 1)).string(), a) && ok;
        ok = WriteGif((fs::path(folder) / FrameFileName(sets[1], i + 1)).string(), b) && ok;
        if (!sheetFolder.empty()) {
            sheetA.push_back(ToRgba(a));
            sheetB.push_back(ToRgba(b));
        }
    }
    if (!sheetFolder.empty()) {
        ok = WritePng((fs::path(sheetFolder) / "sheet_warwalk_30hue.png").string(), ContactSheet(sheetA, 5)) && ok;
        ok = WritePng((fs::path(sheetFolder) / "sheet_warwalk_152hue-52sat.png").string(),
                      ContactSheet(sheetB, 5)) &&
             ok;
    }
    return ok;
}

bool WriteRobot(RobotAction action, const FrameSet& set, const char* sheetName, const std::string& folder,
                const std::string& sheetFolder) {
    namespace fs = std::filesystem;
    bool ok = true;
    std::vector<RgbaImage> sheet;
    // Frames are drawn with indexes 0 to count - 1, so the loop closes, and files are numbered
    // from 1.
    for (int i = 0; i < set.count; ++i) {
        RgbaImage image = DrawRobot(action, i, set.count);
        ok = WritePng((fs::path(folder) / FrameFileName(set, i + 1)).string(), image) && ok;
        // Moved, since the frame is not used again.
        if (!sheetFolder.empty()) sheet.push_back(std::move(image));
    }
    if (!sheetFolder.empty())
        ok = WritePng((fs::path(sheetFolder) / sheetName).string(), ContactSheet(sheet, 6)) && ok;
    return ok;
}

}  // namespace

bool WriteAllFrames(const std::string& folder, const std::string& sheetFolder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The creation error itself is not checked; the is_directory test decides, so a folder that
    // already exists passes.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return false;
    if (!sheetFolder.empty()) {
        fs::create_directories(sheetFolder, ec);
        if (!fs::is_directory(sheetFolder, ec)) return false;
    }
    const auto& sets = FrameSets;
    // The sets are independent: draw them side by side.
    std::vector<std::future<bool>> jobs;
    // Each set writes its own files, so the four jobs share no output. std::async copies its
    // arguments, so each job holds its own folder strings.
    jobs.push_back(std::async(std::launch::async, WriteWalkers, folder, sheetFolder));
    jobs.push_back(std::async(std::launch::async, WriteRobot, RobotAction::Searching, sets[2],
                              "sheet_robot_searching.png", folder, sheetFolder));
    jobs.push_back(std::async(std::launch::async, WriteRobot, RobotAction::Pointing, sets[3],
                              "sheet_robot_pointing.png", folder, sheetFolder));
    jobs.push_back(std::async(std::launch::async, WriteRobot, RobotAction::Typing, sets[4],
                              "sheet_robot_typing.png", folder, sheetFolder));
    bool ok = true;
    // Every job is waited on, even after a failure, so no thread outlives the call.
    for (auto& job : jobs) ok = job.get() && ok;
    return ok;
}

}  // namespace frames
