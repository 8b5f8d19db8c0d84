// The 116 frame files beside the executable, decoded independently of the
// generator: stb_image for the pixels, giflib for the GIF structure, and the
// screen layer's LoadImage, which the showcase uses.
#include "frames_art.h"
#include "screen/testing.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/stb_image_static.h"

namespace fs = std::filesystem;

namespace {

// A frame sequence: the file name prefix, the frame count, the extension, and whether it is one of
// the two GIF walker sets.
struct Sequence {
    const char* prefix;
    int count;
    const char* extension;
    bool walker;
};

// 19 + 19 + 31 + 21 + 26 = 116 files.
const Sequence sequences[] = {
    {"warwalk_30hue_x3_NearestNeighbor", 19, ".gif", true},
    {"warwalk_152hue-52sat_x3_NearestNeighbor", 19, ".gif", true},
    {"robot_searching_", 31, ".png", false},
    {"robot_pointing_", 21, ".png", false},
    {"robot_typing_", 26, ".png", false},
};

std::string Name(const Sequence& s, int number) {
    // Numbers below 10 get a leading zero, so frame 7 of the typing robot is
    // "robot_typing_07.png".
    return s.prefix + std::string(number < 10 ? "0" : "") + std::to_string(number) + s.extension;
}

// Joins the name to the run directory that the build passes in.
std::string RunPath(const std::string& name) { return (fs::path(BREVOLANDIS_RUN_DIR) / name).string(); }

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Rows are width pixels of 4 bytes each, with alpha last.
    uint8_t Alpha(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
    uint32_t Pixel(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        // Packs the pixel as 0xAARRGGBB, the form that LoadImageGivesTheSamePixels compares
        // against. RGBA bytes {1, 2, 3, 4} give 0x04010203.
        return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

Picture Decode(const std::string& path) {
    Picture p;
    int channels = 0;
    // stb_image is asked for 4 channels whatever the file holds, so every picture is RGBA.
    stbi_uc* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    // A file that fails to decode gives an empty picture of width 0, which the later checks on
    // width or pixels catch.
    if (!data) return {};
    p.rgba.assign(data, data + size_t(p.width) * p.height * 4);
    stbi_image_free(data);
    return p;
}

// Decoded once per test program.
const std::vector<Picture>& Frames(const Sequence& s) {
    static std::map<std::string, std::vector<Picture>> cache;
    // Frames are cached per prefix in a static map, whose entries keep their address, so returned
    // references stay valid across calls. Each sequence is decoded only on its first use.
    auto& frames = cache[s.prefix];
    if (frames.empty())
        for (int i = 1; i <= s.count; ++i) frames.push_back(Decode(RunPath(Name(s, i))));
    return frames;
}

// Pixels whose colour or alpha differ.
int Difference(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
    return n;
}

// Distance between two pictures seen from afar: sums of absolute differences of
// 12 x 12 block averages of premultiplied colour and alpha, so a small move
// gives a small distance and a large one a large distance.
double Distance(const Picture& a, const Picture& b) {
    // Each block of up to 12 x 12 pixels adds the absolute sums of its four channel differences,
    // each divided by 144, edge blocks included. One opaque white pixel against a transparent one
    // adds 4 * 255 / 144, about 7.1.
    const int block = 12;
    double total = 0;
    for (int by = 0; by < a.height; by += block)
        for (int bx = 0; bx < a.width; bx += block) {
            double sum[4] = {0, 0, 0, 0};
            for (int y = by; y < std::min(by + block, a.height); ++y)
                for (int x = bx; x < std::min(bx + block, a.width); ++x) {
                    const uint8_t* pa = &a.rgba[(size_t(y) * a.width + x) * 4];
                    const uint8_t* pb = &b.rgba[(size_t(y) * b.width + x) * 4];
                    // Colour is weighted by alpha, so colour differences under fully transparent
                    // pixels count for nothing.
                    for (int k = 0; k < 3; ++k) sum[k] += (pa[k] * pa[3] - pb[k] * pb[3]) / 255.0;
                    sum[3] += pa[3] - pb[3];
                }
            for (double v : sum) total += std::fabs(v) / (block * block);
        }
    return total;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunGenerator(const std::string& arguments) {
    const int status =
        std::system((std::string("'") + MAKE_FRAMES_EXE + "' " + arguments + " >/dev/null 2>&1").c_str());
    // Returns the exit status, or -1 when the process did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TempDir {
    fs::path path;
    TempDir() {
        char pattern[] = "/tmp/frames_test_XXXXXX";
        // mkdtemp replaces the X's with a unique name and creates the directory.
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // The error_code overload keeps a removal failure from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The generator runs once for the whole suite, in the CTest fixture
// frames_generated (tests/CMakeLists.txt): with --sheets and under umask 027,
// so its frames show the umask's mode 0640 rather than the usual 0644.
const fs::path GeneratedSet = GENERATED_FRAMES_DIR;
// Frames written under this mask get the mode 0666 & ~027 = 0640.
constexpr mode_t GeneratedUmask = 027;

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder ends the loop through the error code and gives an empty list.
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    // Sorted, so the list compares equal to a sorted expectation whatever order the directory
    // returns.
    std::sort(names.begin(), names.end());
    return names;
}

class FrameGenerator : public ::testing::Test {
protected:
    void SetUp() override {
        // Every generator test needs the fixture's output, so a missing folder stops the test
        // here.
        ASSERT_TRUE(fs::is_directory(GeneratedSet / "frames"))
            << GeneratedSet << " is missing: the CTest fixture frames_generated makes it (ctest -R FrameGenerator)";
    }
};

TEST_F(FrameGenerator, WritesExactlyTheNamedFilesSameAsTheBuild) {
    std::vector<std::string> expected;
    for (const Sequence& s : sequences)
        for (int i = 1; i <= s.count; ++i) expected.push_back(Name(s, i));
    std::sort(expected.begin(), expected.end());
    // The five sequences must give 116 distinct names.
    ASSERT_EQ(expected.size(), 116u);
    EXPECT_EQ(FilesIn(GeneratedSet / "frames"), expected);
    // Deterministic: the same bytes as the files the build put beside the executable.
    for (const std::string& name : expected)
        EXPECT_EQ(ReadBytes((GeneratedSet / "frames" / name).string()), ReadBytes(RunPath(name))) << name;
}

TEST_F(FrameGenerator, FramesGetTheUmasksMode) {
    size_t checked = 0;
    for (const std::string& name : FilesIn(GeneratedSet / "frames")) {
        struct stat info {};
        ASSERT_EQ(stat((GeneratedSet / "frames" / name).c_str(), &info), 0);
        // Only the permission bits are compared.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~GeneratedUmask) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 116u);
}

TEST_F(FrameGenerator, ContactSheetsOnRequest) {
    int sheets = 0;
    for (const std::string& name : FilesIn(GeneratedSet / "sheets")) {
        const Picture sheet = Decode((GeneratedSet / "sheets" / name).string());
        // Each sheet must be wider than one 384-pixel walker frame, and exactly five sheets are
        // expected.
        EXPECT_GT(sheet.width, 384) << name;
        ++sheets;
    }
    EXPECT_EQ(sheets, 5);
}

TEST_F(FrameGenerator, FailsWithoutFolderOrWhenTheFolderCannotBeMade) {
    // Running without a folder argument must give a non-zero exit.
    EXPECT_NE(RunGenerator(""), 0);
    TempDir dir;
    const fs::path blocker = dir.path / "plain_file";
    std::ofstream(blocker) << "x";
    // A folder below a plain file cannot be created, and that must also fail.
    EXPECT_NE(RunGenerator("'" + (blocker / "sub").string() + "'"), 0);
}

TEST(FrameFiles, SizesMatchFrameOneOfTheirSequence) {
    const Picture& walker = Frames(sequences[0])[0];
    // Walker frames are 384 x 336. Every walker frame is measured against frame 1 of the first
    // set, and robot frames against their own frame 1.
    EXPECT_EQ(walker.width, 384);
    EXPECT_EQ(walker.height, 336);
    for (const Sequence& s : sequences) {
        const auto& frames = Frames(s);
        const Picture& first = s.walker ? walker : frames[0];
        ASSERT_GT(first.width, 0) << s.prefix;
        if (!s.walker) {
            EXPECT_LE(first.width, 472) << s.prefix;  // three robots side by side at x 0, 480, 960
            EXPECT_LE(first.height, 336) << s.prefix;
        }
        for (int i = 0; i < s.count; ++i) {
            EXPECT_EQ(frames[i].width, first.width) << Name(s, i + 1);
            EXPECT_EQ(frames[i].height, first.height) << Name(s, i + 1);
        }
    }
}

TEST(FrameFiles, BackgroundTransparentFigureOpaque) {
    for (const Sequence& s : sequences) {
        const auto& frames = Frames(s);
        for (int i = 0; i < s.count; ++i) {
            const Picture& p = frames[i];
            const std::string name = Name(s, i + 1);
            ASSERT_FALSE(p.rgba.empty()) << name;
            // All four corners must be fully transparent.
            EXPECT_EQ(p.Alpha(0, 0), 0) << name;
            EXPECT_EQ(p.Alpha(p.width - 1, 0), 0) << name;
            EXPECT_EQ(p.Alpha(0, p.height - 1), 0) << name;
            EXPECT_EQ(p.Alpha(p.width - 1, p.height - 1), 0) << name;
            int opaque = 0, partial = 0, partialInside = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    const uint8_t a = p.Alpha(x, y);
                    if (a == 255) ++opaque;
                    if (a == 0 || a == 255) continue;
                    ++partial;
                    // A partly transparent pixel counts as outline when one of its up to eight
                    // neighbours is fully transparent; any other partial pixel counts as inside.
                    bool nearEmpty = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = x + dx, ny = y + dy;
                            if (nx >= 0 && ny >= 0 && nx < p.width && ny < p.height && p.Alpha(nx, ny) == 0)
                                nearEmpty = true;
                        }
                    partialInside += !nearEmpty;
                }
            // The figure covers a fair part of the picture and is solid.
            EXPECT_GT(opaque, p.width * p.height / 12) << name;
            EXPECT_LT(opaque, p.width * p.height * 2 / 3) << name;
            // Robots may have partial alpha, but fewer partial pixels than a quarter of their
            // opaque count.
            if (s.walker) EXPECT_EQ(partial, 0) << name;  // a GIF pixel is transparent or not
            else EXPECT_LT(partial, opaque / 4) << name;
            EXPECT_EQ(partialInside, 0) << name << ": partial alpha away from the outline";
        }
    }
}

TEST(FrameFiles, RobotsStayCompact) {
    for (const Sequence& s : sequences) {
        if (s.walker) continue;
        for (const Picture& p : Frames(s)) {
            // top starts past the last row and bottom before the first, so a frame with no visible
            // pixel gives a negative height and fails the check.
            int top = p.height, bottom = -1;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    if (p.Alpha(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
            // The height spanned by rows holding any non-transparent pixel must be 200 to 300.
            const int tall = bottom - top + 1;
            EXPECT_GE(tall, 200) << s.prefix;
            EXPECT_LE(tall, 300) << s.prefix;
        }
    }
}

TEST(FrameFiles, LoopsMoveEveryFrameAndCloseSmoothly) {
    for (const Sequence& s : sequences) {
        const auto& frames = Frames(s);
        std::vector<double> steps;
        for (int i = 0; i + 1 < s.count; ++i) {
            // Consecutive frames must differ in at least one pixel.
            EXPECT_GT(Difference(frames[i], frames[i + 1]), 0) << Name(s, i + 1) << " equals the next frame";
            steps.push_back(Distance(frames[i], frames[i + 1]));
        }
        // The largest step between neighbouring frames bounds the closing step, which may be at
        // most 1.1 times as large. The closing step must also be under half the farthest distance
        // from frame 1, so it is a real step and neither a jump nor a near repeat.
        const double largestStep = *std::max_element(steps.begin(), steps.end());
        const double closing = Distance(frames[s.count - 1], frames[0]);
        double farthest = 0;  // how far the loop ever gets from its first frame
        for (int i = 1; i < s.count; ++i) farthest = std::max(farthest, Distance(frames[0], frames[i]));
        EXPECT_GT(Difference(frames[s.count - 1], frames[0]), 0) << s.prefix << ": last frame repeats the first";
        EXPECT_LE(closing, largestStep * 1.1)
            << s.prefix << ": the step from the last frame back to the first jumps";
        EXPECT_LT(closing * 2, farthest) << s.prefix << ": the last frame is not near the first";
    }
}

TEST(FrameFiles, WalkerSetsAreOneDrawingInTwoTurnedPalettes) {
    const auto& a = Frames(sequences[0]);
    const auto& b = Frames(sequences[1]);
    for (int i = 0; i < frames::WarriorFrames; ++i) {
        // The drawing for frame i, scaled as the files are.
        const frames::IndexedImage base = frames::ScaleNearest(frames::DrawWarrior(i), frames::WarriorScale);
        ASSERT_EQ(base.width, a[i].width);
        ASSERT_EQ(base.height, a[i].height);
        int mismatches = 0;
        for (int y = 0; y < base.height; ++y)
            for (int x = 0; x < base.width; ++x) {
                const uint8_t index = base.pixels[size_t(y) * base.width + x];
                // Pixels that are transparent in the drawing must be transparent in both sets.
                if (index == base.transparent) {
                    mismatches += a[i].Alpha(x, y) != 0 || b[i].Alpha(x, y) != 0;
                    continue;
                }
                const frames::Rgb8 c = base.palette[index];
                // Each opaque drawing pixel must carry its colour at full alpha: turned by 30
                // degrees in the first set, and by 152 degrees with saturation times 0.48 in the
                // second.
                const frames::Rgb8 ca = frames::TurnColour(c, 30, 1.0), cb = frames::TurnColour(c, 152, 0.48);
                mismatches += a[i].Pixel(x, y) != (0xFF000000u | uint32_t(ca.r) << 16 | uint32_t(ca.g) << 8 | ca.b);
                mismatches += b[i].Pixel(x, y) != (0xFF000000u | uint32_t(cb.r) << 16 | uint32_t(cb.g) << 8 | cb.b);
            }
        EXPECT_EQ(mismatches, 0) << "walker frame " << i + 1;
    }
}

TEST(FrameFiles, WalkersAreScaledThreeTimesByNearestNeighbour) {
    for (int set = 0; set < 2; ++set)
        for (const Picture& p : Frames(sequences[set])) {
            int broken = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) broken += p.Pixel(x, y) != p.Pixel(x / 3 * 3, y / 3 * 3);
            EXPECT_EQ(broken, 0) << sequences[set].prefix;
        }
}

TEST(FrameFiles, GifsHoldOneImageAndTheTransparentIndexInTheirControlBlock) {
    for (int set = 0; set < 2; ++set)
        for (int i = 1; i <= 19; ++i) {
            const std::string name = Name(sequences[set], i);
            int error = 0;
            // Opens each file with giflib, and DGifSlurp below reads the whole file into memory.
            GifFileType* gif = DGifOpenFileName(RunPath(name).c_str(), &error);
            ASSERT_NE(gif, nullptr) << name;
            ASSERT_EQ(DGifSlurp(gif), GIF_OK) << name;
            EXPECT_EQ(gif->SWidth, 384) << name;
            EXPECT_EQ(gif->SHeight, 336) << name;
            ASSERT_EQ(gif->ImageCount, 1) << name;
            GraphicsControlBlock gcb{};
            // The transparent index comes from the graphics control extension saved with image 0.
            ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &gcb), GIF_OK) << name << " has no control block";
            ASSERT_NE(gcb.TransparentColor, NO_TRANSPARENT_COLOR) << name;
            const SavedImage& image = gif->SavedImages[0];
            EXPECT_EQ(image.ImageDesc.Width, 384) << name;
            EXPECT_EQ(image.ImageDesc.Height, 336) << name;
            // The image's local colour map takes precedence over the global one.
            const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
            ASSERT_NE(map, nullptr) << name;
            EXPECT_LT(gcb.TransparentColor, map->ColorCount) << name;
            // The corners are background, and the background is the transparent index.
            const int w = image.ImageDesc.Width, h = image.ImageDesc.Height;
            // These are the raster offsets of the top-left, top-right, bottom-left and
            // bottom-right corners.
            for (int at : {0, w - 1, (h - 1) * w, h * w - 1})
                EXPECT_EQ(image.RasterBits[at], gcb.TransparentColor) << name;
            // The figure uses other entries.
            const long figure = std::count_if(image.RasterBits, image.RasterBits + w * h,
                                              [&](GifByteType v) { return v != gcb.TransparentColor; });
            // More than 1/12 of the raster, that is more than 10752 of 129024 pixels, must be
            // figure.
            EXPECT_GT(figure, w * h / 12) << name;
            DGifCloseFile(gif, &error);
        }
}

// The screen layer's loader, which the showcase uses, sees the same pictures.
TEST(FrameFiles, LoadImageGivesTheSamePixels) {
    for (const Sequence& s : sequences) {
        const auto& frames = Frames(s);
        for (int i = 0; i < s.count; ++i) {
            const std::string name = Name(s, i + 1);
            // Loads each frame with 32 as the second argument, and takes a handle below -1 as a
            // loaded image.
            const ImageHandle handle = LoadImage(RunPath(name), 32);
            ASSERT_LT(handle, -1) << name;
            const screen::Image* image = screen::FindImage(handle);
            ASSERT_NE(image, nullptr) << name;
            // Each frame must come back as an ARGB image of the decoded size.
            ASSERT_EQ(image->kind, screen::ImageKind::Argb32) << name;
            ASSERT_EQ(image->width, frames[i].width) << name;
            ASSERT_EQ(image->height, frames[i].height) << name;
            int differing = 0;
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x)
                    differing += image->argb[size_t(y) * image->width + x] != frames[i].Pixel(x, y);
            EXPECT_EQ(differing, 0) << name;
            // The top-left pixel keeps alpha 0 after loading.
            EXPECT_EQ(image->argb[0] >> 24, 0u) << name;
        }
    }
}

}  // namespace
