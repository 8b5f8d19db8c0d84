// The BMP writer: exact bytes, layouts, names, replacement, source image and failures.
#include "image_output/bmp.h"
#include "image_output/bmp_encode.h"
#include "screen/testing.h"
#include "tests/bmp/encode_plain.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

#include "tests/error_recorder.h"
#include "tests/image_of.h"
#include "tests/address_space.h"
#include "tests/stb_image_static.h"

namespace fs = std::filesystem;

namespace {

// Makes a new image and sets each pixel, row-major at y * width + x, to pixel(x, y); 32-bit images
// keep the whole value, other modes keep only its low byte as a palette index.
ImageHandle MakeImage(int32_t width, int32_t height, int32_t mode,
                      const std::function<uint32_t(int32_t, int32_t)>& pixel) {
    const ImageHandle handle = NewImage(width, height, mode);
    screen::Image& image = ImageOf(handle);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            if (mode == Argb32Mode) {
                image.argb[y * width + x] = pixel(x, y);
            } else {
                image.indices[y * width + x] = static_cast<uint8_t>(pixel(x, y));
            }
        }
    return handle;
}

// Reads the whole file as bytes; a path that cannot be opened reads as an empty string, which some
// checks rely on.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Turns each value into one byte, so expected headers can be written as byte lists.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// Reads four bytes from `at` as a little-endian number, most significant byte last: 58, 0, 0, 0
// gives 58. string::at throws when the file is too short, so a truncated file fails the check
// instead of being read past its end.
uint32_t U32(const std::string& file, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v * 256 + static_cast<uint8_t>(file.at(at + i));
    return v;
}
uint32_t U16(const std::string& file, size_t at) {
    return static_cast<uint8_t>(file.at(at)) + 256u * static_cast<uint8_t>(file.at(at + 1));
}

// Writes past `bytes` then fail (with SIGXFSZ ignored).
bool LimitFileSize(rlim_t bytes) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

class SaveBmpTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/savebmp_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The program always has a screen when it saves.
        SelectScreen(NewImage(8, 8, Argb32Mode));
    }
    void TearDown() override {
        // Tests that expect an error clear the recorded numbers after checking them, so anything
        // left here is unexpected; the message, with its front(), is built only when the check
        // fails, that is, when the list is not empty.
        EXPECT_TRUE(errors.numbers.empty()) << "unexpected RuntimeError " << errors.numbers.front();
        fs::remove_all(dir);
    }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    // Lists only the names directly in the folder, hidden ones included, so a left-behind
    // temporary shows up in the set.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
        return names;
    }

    std::string dir;
    ErrorRecorder errors;  // every RuntimeError is recorded; none is expected unless a test says so
};

// The header of a 1 x 1 image's file, then its one padded pixel.
const std::string OnePixelFile =
    Bytes({'B', 'M', 58, 0, 0, 0, 'Z', 'N', 'T', 'A', 54, 0, 0, 0, 40,   0,    0,    0, 1, 0,
           0,   0,   1,  0, 0, 0, 1,   0,   24,  0,   0,  0, 0, 0, 4,    0,    0,    0, 0, 0,
           0,   0,   0,  0, 0, 0, 0,   0,   0,   0,   0,  0, 0, 0, 0x33, 0x22, 0x11, 0});

TEST_F(SaveBmpTest, WritesTheDocumentedBytes) {
    // 0xFF112233 gives the bytes 0x33, 0x22, 0x11 and one pad byte: 54 + 4 = 58, the first size
    // field of OnePixelFile.
    const ImageHandle one = MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; });
    SaveBmp(one, Path("one.bmp"));
    EXPECT_EQ(ReadFile(Path("one.bmp")), OnePixelFile);

    // Top row red, green; bottom row blue, white: stored bottom row first.
    const uint32_t colours[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    // Each row is 6 bytes plus 2 pad bytes, so 16 pixel bytes and 70 in all; the blue and white
    // row comes first in the file.
    const ImageHandle four = MakeImage(2, 2, Argb32Mode, [&](int32_t x, int32_t y) { return colours[y][x]; });
    SaveBmp(four, Path("four.bmp"));
    EXPECT_EQ(
        ReadFile(Path("four.bmp")),
        Bytes({'B', 'M', 70, 0, 0,  0, 'Z',  'N', 'T', 'A',  54,   0,    0, 0, 40, 0, 0,    0, 2,    0, 0, 0, 2, 0,
               0,   0,   1,  0, 24, 0, 0,    0,   0,   0,    16,   0,    0, 0, 0,  0, 0,    0, 0,    0, 0, 0, 0, 0,
               0,   0,   0,  0, 0,  0, 0xFF, 0,   0,   0xFF, 0xFF, 0xFF, 0, 0, 0,  0, 0xFF, 0, 0xFF, 0, 0, 0}));

    // A palette image: its own colour table, blue, green, red, 0 per entry.
    const ImageHandle palette = MakeImage(1, 1, PaletteMode, [](int32_t, int32_t) { return 200u; });
    // The pixel uses index 200, not 3, so the changed entry shows that the whole table is written,
    // not only the colours in use.
    ImageOf(palette).palette[3] = 0xFF0A0B0C;
    // No extension is given, so the file is read back as palette.bmp.
    SaveBmp(palette, Path("palette"));
    // File size 0x043A is 1082 and data offset 0x0436 is 1078: the 54-byte header plus 256
    // four-byte entries, then one index with three pad bytes.
    std::string expected = Bytes({'B', 'M', 0x3A, 0x04, 0, 0, 'Z', 'N', 'T', 'A', 0x36, 0x04, 0, 0, 40, 0, 0, 0,
                                  1,   0,   0,    0,    1, 0, 0,   0,   1,   0,   8,    0,    0, 0, 0,  0, 4, 0,
                                  0,   0,   0,    0,    0, 0, 0,   0,   0,   0,   0,    0,    0, 0, 0,  0, 0, 0});
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = i == 3 ? 0xFF0A0B0C : screen::DefaultPalette()[i];
        expected += Bytes({int(c & 255), int((c >> 8) & 255), int((c >> 16) & 255), 0});
    }
    expected += Bytes({200, 0, 0, 0});
    EXPECT_EQ(ReadFile(Path("palette.bmp")), expected);
}

TEST_F(SaveBmpTest, RowsArePaddedToWholeWords) {
    struct Case {
        int32_t width, height, mode;
        uint32_t pad, fileSize;
    };
    // Each case gives the pad per row and the file size: 5 pixels of 24 bits make 15 bytes and pad
    // 1, so 2 rows of 16 and 54 + 32 = 86; 5 palette pixels pad by 3, so 1078 + 16 = 1094.
    const std::vector<Case> cases = {
        {1, 2, Argb32Mode, 1, 62},    {2, 2, Argb32Mode, 2, 70},    {3, 2, Argb32Mode, 3, 78},
        {4, 2, Argb32Mode, 0, 78},    {5, 2, Argb32Mode, 1, 86},    {10, 10, Argb32Mode, 2, 374},
        {1, 2, PaletteMode, 3, 1086}, {2, 2, PaletteMode, 2, 1086}, {3, 2, PaletteMode, 1, 1086},
        {4, 2, PaletteMode, 0, 1086}, {5, 2, PaletteMode, 3, 1094},
    };
    auto pixel = [](int32_t x, int32_t y) {
        // The high byte is set, so any alpha written out would show, and the colour varies with x
        // and y, so rows or columns in the wrong place differ; palette images keep only the low
        // byte as their index.
        return 0x80000000u + (x * 40 + 1) * 65536u + (y * 50 + 2) * 256u + x + y + 3;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " + std::to_string(c.mode));
        SaveBmp(MakeImage(c.width, c.height, c.mode, pixel), Path("p.bmp"));
        const std::string file = ReadFile(Path("p.bmp"));
        const bool eight = c.mode == PaletteMode;
        const uint32_t offset = eight ? 1078 : 54;
        const uint32_t rowBytes = c.width * (eight ? 1 : 3);
        ASSERT_EQ(file.size(), c.fileSize);
        EXPECT_EQ(U32(file, 2), c.fileSize);
        EXPECT_EQ(U32(file, 10), offset);
        EXPECT_EQ(U32(file, 18), static_cast<uint32_t>(c.width));
        EXPECT_EQ(U32(file, 22), static_cast<uint32_t>(c.height));
        EXPECT_EQ(U16(file, 28), eight ? 8u : 24u);
        // The image-size field holds the pixel bytes only, padding included.
        EXPECT_EQ(U32(file, 34), c.fileSize - offset);
        EXPECT_EQ((rowBytes + c.pad) % 4, 0u);
        for (int32_t y = 0; y < c.height; ++y) {
            // Row y of the image sits height - 1 - y rows from the data start, as rows are stored
            // bottom first.
            const size_t row = offset + (c.height - 1 - y) * (rowBytes + c.pad);
            for (int32_t x = 0; x < c.width; ++x) {
                const uint32_t v = pixel(x, y);
                if (eight) {
                    EXPECT_EQ(static_cast<uint8_t>(file[row + x]), v & 255);
                } else {
                    // A zero byte is appended so the three stored bytes read as a number, with
                    // blue, green and red back in the low 24 bits.
                    EXPECT_EQ(U32(file.substr(row + 3 * x, 3) + '\0', 0), v & 0xFFFFFF);
                }
            }
            // Pad bytes are zero.
            EXPECT_EQ(file.substr(row + rowBytes, c.pad), std::string(c.pad, '\0'));
        }
    }
}

TEST_F(SaveBmpTest, AppendsTheExtensionUnlessTheNameEndsInIt) {
    struct Case {
        const char* given;
        const char* written;
    };
    // A name keeps its own ending only when it ends in .bmp, in any case; a bare bmp, .bmpx and
    // .bm get the extension added.
    for (const Case c : {Case{"photo.png", "photo.png.bmp"},
                         {"photo.bmp", "photo.bmp"},
                         {"PHOTO.BMP", "PHOTO.BMP"},
                         {"photo.Bmp", "photo.Bmp"},
                         {"bmp", "bmp.bmp"},
                         {"photo.bmpx", "photo.bmpx.bmp"},
                         {".bm", ".bm.bmp"}}) {
        SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path(c.given));
        // Exactly one file under the expected name; it is removed so that the next case's set
        // holds only its own file.
        EXPECT_EQ(Files(), std::set<std::string>{c.written}) << c.given;
        EXPECT_EQ(ReadFile(Path(c.written)), OnePixelFile) << c.given;
        fs::remove(Path(c.written));
    }
}

TEST_F(SaveBmpTest, ReplacesAnExistingLongerFileExactly) {
    // 5000 bytes, far more than the 58 that are written, so any stale tail left from the old file
    // would show.
    WriteFile(Path("old.bmp"), std::string(5000, 'x'));
    fs::permissions(Path("old.bmp"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path("old.bmp"));
    EXPECT_EQ(ReadFile(Path("old.bmp")), OnePixelFile);
    EXPECT_EQ(Files(), std::set<std::string>{"old.bmp"});
    // The replaced file keeps its mode, 0640.
    EXPECT_EQ(fs::status(Path("old.bmp")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SaveBmpTest, LeavesScreenDestinationAndSourceAsTheyWere) {
    const ImageHandle screenImage = NewImage(4, 4, Argb32Mode);
    const ImageHandle other = NewImage(4, 4, PaletteMode);
    const ImageHandle saved =
        MakeImage(3, 3, Argb32Mode, [](int32_t x, int32_t y) { return 0xFF000000u + x * 16 + y; });
    // The source is another image, then the image being saved, then the screen itself, and each
    // must be selected again afterwards.
    for (const ImageHandle source : {other, saved, screenImage}) {
        SelectScreen(screenImage);
        SelectSource(source);
        SaveBmp(saved, Path("s"));
        EXPECT_EQ(CurrentSource(), source);
        EXPECT_EQ(screen::ScreenHandle(), screenImage);
        EXPECT_EQ(screen::DestinationHandle(), screenImage);
    }
    // 3 pixels make 9 bytes, padded to 12 per row, for 3 rows after the 54-byte header.
    EXPECT_EQ(ReadFile(Path("s.bmp")).size(), 54u + 3 * 12);
}

TEST_F(SaveBmpTest, AnIndependentDecoderReadsThePixelsBack) {
    struct Case {
        int32_t width, height, mode;
    };
    for (const Case c : {Case{5, 3, Argb32Mode}, {7, 4, PaletteMode}, {64, 33, Argb32Mode}}) {
        // Alpha is dropped, not blended: a transparent pixel keeps its colour.
        const ImageHandle image = MakeImage(c.width, c.height, c.mode, [](int32_t x, int32_t y) {
            // Alpha takes four values across the image, 0 among them, so any blending by alpha
            // would change the decoded colours.
            return ((x * 13 + y * 7) % 4) * 0x40000000u + (x * 37 % 256) * 65536u + (y * 91 % 256) * 256u + (x ^ y);
        });
        if (c.mode == PaletteMode)
            for (int i = 0; i < 256; ++i) ImageOf(image).palette[i] = 0xFF000000u + i * 0x010203u % 0x1000000u;
        SaveBmp(image, Path("d.bmp"));
        const std::string file = ReadFile(Path("d.bmp"));
        int width = 0, height = 0, channels = 0;
        // Asking stb_image for 3 channels gives rows top first as red, green and blue bytes,
        // whatever the file's layout.
        stbi_uc* rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                             static_cast<int>(file.size()), &width, &height, &channels, 3);
        ASSERT_NE(rgb, nullptr) << stbi_failure_reason();
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        const screen::Image& img = ImageOf(image);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                // For palette images the expected colour is the table entry of the pixel's index.
                const uint32_t colour =
                    c.mode == Argb32Mode ? img.argb[y * c.width + x] : img.palette[img.indices[y * c.width + x]];
                const stbi_uc* p = rgb + 3 * (y * c.width + x);
                ASSERT_EQ((p[0] << 16) | (p[1] << 8) | p[2], static_cast<int>(colour & 0xFFFFFF))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        stbi_image_free(rgb);
    }
}

TEST_F(SaveBmpTest, AMissingFolderRaisesItsErrorAndWritesNothing) {
    SaveBmp(MakeImage(2, 2, Argb32Mode, [](int32_t, int32_t) { return 0xFF000000u; }), Path("missing/x"));
    // Error 76 is raised once; the numbers are cleared so TearDown does not count it.
    EXPECT_EQ(errors.numbers, std::vector<int32_t>{76});
    errors.numbers.clear();
    EXPECT_TRUE(Files().empty());
}

TEST_F(SaveBmpTest, ANameTakenByAFolderRaisesItsErrorAndLeavesTheFolder) {
    fs::create_directory(Path("taken.bmp"));
    SaveBmp(MakeImage(2, 2, Argb32Mode, [](int32_t, int32_t) { return 0xFF000000u; }), Path("taken.bmp"));
    EXPECT_EQ(errors.numbers, std::vector<int32_t>{70});
    errors.numbers.clear();
    // The folder is neither removed nor written into.
    EXPECT_TRUE(fs::is_directory(Path("taken.bmp")));
    EXPECT_TRUE(fs::is_empty(Path("taken.bmp")));
    EXPECT_EQ(Files(), std::set<std::string>{"taken.bmp"});
}

TEST_F(SaveBmpTest, AFailedWriteKeepsTheEarlierFileAndLeavesNoOtherBehind) {
    WriteFile(Path("keep.bmp"), "earlier");
    const ImageHandle big = MakeImage(100, 100, Argb32Mode, [](int32_t x, int32_t) { return 0xFF000000u + x; });
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_TRUE(LimitFileSize(1000));  // far less than the 30,054 bytes of the file
    SaveBmp(big, Path("keep.bmp"));
    // The numbers are copied and then cleared so TearDown passes; which error is raised is not
    // fixed here, only that one is.
    const std::vector<int32_t> raised = errors.numbers;
    errors.numbers.clear();
    // The limit and the signal are set back before the checks, so the reads and the second save
    // have room.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(raised.empty());
    EXPECT_EQ(ReadFile(Path("keep.bmp")), "earlier");
    EXPECT_EQ(Files(), std::set<std::string>{"keep.bmp"});

    // And with room again the same call succeeds.
    SaveBmp(big, Path("keep.bmp"));
    EXPECT_EQ(ReadFile(Path("keep.bmp")).size(), 54u + 100 * 300);
}

TEST_F(SaveBmpTest, AWriteThatEndsTheProgramLeavesNothingBehind) {
    // Answered No, the error ends the program inside the write: no cleanup runs after it.
    WriteFile(Path("keep.bmp"), "earlier");
    const ImageHandle big = MakeImage(100, 100, Argb32Mode, [](int32_t x, int32_t) { return 0xFF000000u + x; });
    // EXPECT_EXIT runs the block in a child process, so the limit, the ignored signal and the
    // decision that ends the program stay there; exit 3 marks a setup failure apart from the
    // expected status 1.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_IGN);
            if (!LimitFileSize(1000)) std::_Exit(3);
            screen::SetErrorDecision([](const screen::ErrorReport&) { return false; });
            SaveBmp(big, Path("keep.bmp"));
            std::_Exit(4);  // not reached
        },
        ::testing::ExitedWithCode(1), "");
    // Back in the parent: the earlier file is intact and no temporary remains.
    EXPECT_EQ(ReadFile(Path("keep.bmp")), "earlier");
    EXPECT_EQ(Files(), std::set<std::string>{"keep.bmp"});
}

// Runs `step` in a child process as a user whom file modes bind: nobody when
// we are root, else ourselves; the child exits 0 when its checks hold.
void AsAnotherUser(const std::function<bool()>& step) {
    // The group is changed before the user, since a process that has given up root can no longer
    // change its group; failing either step exits 3, which fails the expected status 0.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
            std::_Exit(step() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A file without any write permission is refused for every user, root included.
TEST_F(SaveBmpTest, AReadOnlyFileRaisesPermissionDenied) {
    WriteFile(Path("ro.bmp"), "earlier");
    fs::permissions(Path("ro.bmp"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The folder is opened to everyone, so the refusal comes from the file's own mode and not from
    // the folder.
    fs::permissions(dir, fs::perms::all);
    const ImageHandle image = MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; });
    SaveBmp(image, Path("ro.bmp"));
    EXPECT_EQ(errors.numbers, std::vector<int32_t>{70});
    errors.numbers.clear();
    EXPECT_EQ(ReadFile(Path("ro.bmp")), "earlier");
    EXPECT_EQ(Files(), std::set<std::string>{"ro.bmp"});
    // The child works on its own copy of the fixture, so its checks read the errors it recorded
    // itself.
    AsAnotherUser([&] {
        SaveBmp(image, Path("ro.bmp"));
        return errors.numbers == std::vector<int32_t>{70} && ReadFile(Path("ro.bmp")) == "earlier" &&
               Files() == std::set<std::string>{"ro.bmp"};
    });
}

// Answered Yes, the invalid handle's error goes on: no file, and SaveBmp returns.
TEST_F(SaveBmpTest, AnInvalidHandleWritesNothingAndReturns) {
    // The child reports its checks through its exit code: 7 when error 258 was raised and nothing
    // was written, 8 otherwise.
    EXPECT_EXIT(
        {
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
            SaveBmp(-1, Path("invalid"));
            std::_Exit(errors.numbers == std::vector<int32_t>{258} && Files().empty() ? 7 : 8);
        },
        ::testing::ExitedWithCode(7), "");
    // The parent checks the folder again once the child is gone.
    EXPECT_TRUE(Files().empty());
}

// What the headless child program saves.
ImageHandle TextScreenToSave = 0;
// The callback given to ScreenMain captures nothing, so it takes the image and the name from these
// globals, which are set before EXPECT_EXIT runs.
std::string TextScreenFileName;

// Under the screen layer without a display, with no key to read.
[[noreturn]] void SaveTextScreenHeadless() {
    screen::ForgetRaisedErrors();  // earlier tests' errors are not this run's
    unsetenv("DISPLAY");
    if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
    char name[] = "bmp_tests";
    char* argv[] = {name, nullptr};
    ScreenMain(
        1, argv,
        [] {
            SaveBmp(TextScreenToSave, TextScreenFileName);
            std::_Exit(4);  // not reached
        },
        "");
    // Exit 5 marks ScreenMain returning and 4 the save returning; the expected status 0 means the
    // text-screen error itself ended the program.
    std::_Exit(5);
}

TEST_F(SaveBmpTest, ATextScreenEndsTheProgramWithoutAFile) {
    TextScreenToSave = NewImage(80, 25, TextMode);
    TextScreenFileName = Path("t");
    EXPECT_EXIT(SaveTextScreenHeadless(), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(Files().empty());
}

}  // namespace

namespace {

// The fast encoder against the plain per-pixel rule it stands in for; the
// widths take the four-pixel steps of the 24-bit rows to every kind of end.
TEST_F(SaveBmpTest, RowsFromImageMemoryGiveThePlainEncodersBytes) {
    uint32_t seed = 12345;
    // The generator ignores the coordinates and advances on each call, so each pixel, and after it
    // each palette entry, gets the next full 32-bit value; palette pixels keep its low byte.
    auto random = [&seed](int32_t, int32_t) { return seed = seed * 1103515245u + 12345u; };
    for (const int32_t mode : {Argb32Mode, PaletteMode})
        for (const int32_t width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 257, 4000})
            for (const int32_t height : {1, 2, 3, 13}) {
                const ImageHandle image = MakeImage(width, height, mode, random);
                if (mode == PaletteMode)
                    for (uint32_t& entry : ImageOf(image).palette) entry = 0xFF000000u | (random(0, 0) >> 8);
                const PixelView pixels = ViewPixels(image);
                std::string fast(BmpFileSize(pixels), '\0');  // zero-filled, as SaveBmp's buffer
                EncodeBmpInto(pixels, fast.data());
                // The two encoders must agree byte for byte, headers and padding included.
                EXPECT_EQ(fast, EncodeBmpPlain(image)) << width << "x" << height << " mode " << mode;
            }
}

// Names planted where the writer looks for its temporaries: a link to a file
// elsewhere, and a user's own file. Both are passed over and left as they
// were, with unnamed new files and with named ones.
TEST_F(SaveBmpTest, APlantedTemporaryNameIsNeitherFollowedNorDestroyed) {
    // The link target sits beside the test folder rather than in it, so TearDown's removal leaves
    // it, and it is removed by hand at the end.
    const std::string outside = dir + "_outside";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporaries" : "unnamed temporaries");
        WriteFile(outside, "precious");
        ASSERT_EQ(symlink(outside.c_str(), Path(".link.tmp").c_str()), 0);
        WriteFile(Path(".mine.tmp"), "mine");
        std::vector<std::string> tried;
        screen::SetTemporaryNames([&] {
            static const char* const names[] = {".link.tmp", ".mine.tmp", ".free.tmp"};
            // Names come in this order, and every call after the second gets .free.tmp.
            tried.push_back(names[std::min<size_t>(tried.size(), 2)]);
            return tried.back();
        });
        screen::UseNamedTemporariesOnly(named);
        SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path("out.bmp"));
        // Both settings are global and are set back at once, so later saves here and in other
        // tests use the defaults.
        screen::UseNamedTemporariesOnly(false);
        screen::SetTemporaryNames({});
        // In both modes the writer asks for names until one is free, trying the link and the
        // user's file once each.
        EXPECT_EQ(tried, (std::vector<std::string>{".link.tmp", ".mine.tmp", ".free.tmp"}));
        EXPECT_EQ(ReadFile(outside), "precious");
        EXPECT_TRUE(fs::is_symlink(Path(".link.tmp")));
        EXPECT_EQ(ReadFile(Path(".mine.tmp")), "mine");
        EXPECT_EQ(ReadFile(Path("out.bmp")), OnePixelFile);
        EXPECT_EQ(Files(), (std::set<std::string>{"out.bmp", ".link.tmp", ".mine.tmp"}));
        // Everything is removed so the next round's symlink can be made under the same name.
        for (const std::string& name : Files()) fs::remove(Path(name));
    }
    fs::remove(outside);
}

TEST_F(SaveBmpTest, ANameThatFitsTheLimitIsWritten) {
    for (const size_t length : {247u, 251u, 255u}) {
        // length - 4 letters plus .bmp give a name of exactly length bytes.
        const std::string name = std::string(length - 4, 'n') + ".bmp";
        SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path(name));
        EXPECT_EQ(ReadFile(Path(name)), OnePixelFile) << length;
        EXPECT_EQ(Files(), std::set<std::string>{name}) << length;
        fs::remove(Path(name));
    }
    // One byte more than the system takes.
    SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }),
            Path(std::string(252, 'n') + ".bmp"));
    // 252 letters and .bmp make 256 bytes; error 64 is raised and no file or temporary is left.
    EXPECT_EQ(errors.numbers, std::vector<int32_t>{64});
    errors.numbers.clear();
    EXPECT_TRUE(Files().empty());
}

TEST_F(SaveBmpTest, NewFilesGetTheUmasksModeAndReplacedOnesKeepTheirs) {
    // With umask 027, a new file's 0666 becomes 0640.
    const mode_t previous = umask(027);
    SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path("new.bmp"));
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat(Path("new.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Existing files keep each of these modes, private or not, when their contents are replaced.
    for (const mode_t mode : {mode_t{0600}, mode_t{0604}, mode_t{0666}}) {
        WriteFile(Path("private.bmp"), "old");
        ASSERT_EQ(chmod(Path("private.bmp").c_str(), mode), 0);
        SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path("private.bmp"));
        ASSERT_EQ(stat(Path("private.bmp").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_EQ(ReadFile(Path("private.bmp")), OnePixelFile);
    }
}

TEST_F(SaveBmpTest, AnOutputLinkIsReplacedNeverWrittenThrough) {
    const std::string outside = dir + "_target";
    WriteFile(outside, "target");
    ASSERT_EQ(symlink(outside.c_str(), Path("link.bmp").c_str()), 0);
    SaveBmp(MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; }), Path("link.bmp"));
    // The target still holds its old bytes, and the name now holds a regular file.
    EXPECT_EQ(ReadFile(outside), "target");
    EXPECT_FALSE(fs::is_symlink(Path("link.bmp")));
    EXPECT_EQ(ReadFile(Path("link.bmp")), OnePixelFile);

    // In a folder that takes no changes the link cannot be replaced: refused,
    // and its target is left as it was.
    fs::remove(Path("link.bmp"));
    ASSERT_EQ(symlink(outside.c_str(), Path("link.bmp").c_str()), 0);
    // The target is writable by anyone and the folder by no one, so only writing through the link
    // could succeed; the writer refuses with 70 instead and the link stays.
    ASSERT_EQ(chmod(outside.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const ImageHandle image = MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; });
    AsAnotherUser([&] {
        SaveBmp(image, Path("link.bmp"));
        return errors.numbers == std::vector<int32_t>{70} && ReadFile(outside) == "target" &&
               fs::is_symlink(Path("link.bmp"));
    });
    // The folder is made writable again so TearDown can remove it.
    chmod(dir.c_str(), 0755);
    fs::remove(outside);
}

TEST_F(SaveBmpTest, AFileInAFolderThatTakesNoNewFilesIsRewrittenInPlace) {
    WriteFile(Path("in.bmp"), std::string(5000, 'x'));
    ASSERT_EQ(chmod(Path("in.bmp").c_str(), 0666), 0);
    // No new file can be made in the folder, but in.bmp is writable: it is rewritten in place,
    // while new.bmp raises 70, the only error expected.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const ImageHandle image = MakeImage(1, 1, Argb32Mode, [](int32_t, int32_t) { return 0xFF112233u; });
    AsAnotherUser([&] {
        SaveBmp(image, Path("in.bmp"));
        SaveBmp(image, Path("new.bmp"));  // nowhere to put a new file
        return errors.numbers == std::vector<int32_t>{70} && ReadFile(Path("in.bmp")) == OnePixelFile &&
               Files() == std::set<std::string>{"in.bmp"};
    });
    chmod(dir.c_str(), 0755);
}

TEST_F(SaveBmpTest, OutOfMemoryIsReportedAndEndsWithStatusOne) {
    if (AddressSanitizer) GTEST_SKIP() << "the sanitizer reserves the address space itself";
    // 36 MB of BMP bytes; the limit leaves far less than that free.
    const ImageHandle big = NewImage(4000, 3000, Argb32Mode);
    // The image is made before the limit is set, so only the save's own memory must fit under 8
    // MiB; 4000 pixels of 3 bytes make 12,000-byte rows with no pad.
    EXPECT_EXIT(
        {
            screen::SetErrorDecision([](const screen::ErrorReport& report) {
                // The decision prints the error number for the match against error 7 and answers
                // No, so the program ends with status 1.
                std::fprintf(stderr, "error %d\n", report.number);
                return false;
            });
            if (!LimitAddressSpace(rlim_t{8} << 20)) std::_Exit(3);
            SaveBmp(big, Path("big.bmp"));
            std::_Exit(4);  // not reached
        },
        ::testing::ExitedWithCode(1), "error 7");
    EXPECT_TRUE(Files().empty());
}

}  // namespace

namespace {

// ReplaceFile as on a file system without unnamed files: every new file is
// made under a temporary name beside the output first.
class NamedTemporaries : public SaveBmpTest {
protected:
    void SetUp() override {
        SaveBmpTest::SetUp();
        screen::UseNamedTemporariesOnly(true);
    }
    // Both global settings are reset before the base TearDown checks errors and removes the
    // folder.
    void TearDown() override {
        screen::UseNamedTemporariesOnly(false);
        screen::SetBeforeReplacingWrite({});
        SaveBmpTest::TearDown();
    }
    // 100 rows of 300 bytes with no pad make 30,054-byte files.
    ImageHandle Big() const {
        return MakeImage(100, 100, Argb32Mode, [](int32_t x, int32_t y) { return 0xFF000000u + x * 256 + y; });
    }
};

TEST_F(NamedTemporaries, GiveTheWholeFileWithItsModeAndLeaveNoTemporary) {
    // While the bytes are written the new file has a name of its own.
    std::set<std::string> during;
    // The hook runs just before the bytes are written and records the folder's contents at that
    // moment.
    screen::SetBeforeReplacingWrite([&] { during = Files(); });
    const mode_t previous = umask(027);
    SaveBmp(Big(), Path("new.bmp"));
    umask(previous);
    // Only the temporary exists at that moment; new.bmp does not yet.
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during.begin()->size(), 17u) << *during.begin();
    struct stat info {};
    ASSERT_EQ(stat(Path("new.bmp").c_str(), &info), 0);
    // The renamed temporary still gets the umask's 0640.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    const std::string whole = ReadFile(Path("new.bmp"));
    EXPECT_EQ(whole.size(), 54u + 100 * 300);
    for (const mode_t mode : {mode_t{0600}, mode_t{0604}, mode_t{0666}}) {
        // Old files of 50,000 bytes are replaced by the whole 30,054-byte file with their modes
        // kept.
        WriteFile(Path("old.bmp"), std::string(50000, 'x'));
        ASSERT_EQ(chmod(Path("old.bmp").c_str(), mode), 0);
        SaveBmp(Big(), Path("old.bmp"));
        ASSERT_EQ(stat(Path("old.bmp").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode);
        EXPECT_EQ(ReadFile(Path("old.bmp")), whole);
    }
    // No temporary is left after any of the saves.
    EXPECT_EQ(Files(), (std::set<std::string>{"new.bmp", "old.bmp"}));
}

TEST_F(NamedTemporaries, AFailureKeepsTheEarlierFileAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        std::function<void()> during;  // before the bytes are written
        int32_t error;
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    const Case cases[] = {
        {"a write cut short", [] { LimitFileSize(1000); }, 68},
        // The name is taken by a folder before the new file is renamed over it.
        {"a rename refused",
         [this] {
             // A folder with content inside takes the name, so a file cannot be renamed onto it.
             fs::remove(Path("keep.bmp"));
             fs::create_directories(Path("keep.bmp/inside"));
         },
         70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(Path("keep.bmp"), "earlier");
        screen::SetBeforeReplacingWrite(c.during);
        SaveBmp(Big(), Path("keep.bmp"));
        // The size limit is set back right after the save, before files are read and before the
        // next case.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(errors.numbers, std::vector<int32_t>{c.error});
        errors.numbers.clear();
        EXPECT_EQ(Files(), std::set<std::string>{"keep.bmp"});
        // In the rename case the name is a folder, so the earlier contents are checked only when
        // it is a file.
        if (fs::is_regular_file(Path("keep.bmp"))) {
            EXPECT_EQ(ReadFile(Path("keep.bmp")), "earlier");
        }
        // remove_all, as the name may be a folder.
        fs::remove_all(Path("keep.bmp"));
    }
    std::signal(SIGXFSZ, previous);
}

// A signal that ends the process during the write, on the writing thread or
// on another one (where process signals may land), takes the temporary with it.
TEST_F(NamedTemporaries, ASignalThatEndsTheProgramLeavesNoTemporary) {
    struct Case {
        int signal;
        bool otherThread;
    };
    for (const Case c : {Case{SIGTERM, false},
                         {SIGINT, false},
                         {SIGHUP, false},
                         {SIGTERM, true},
                         {SIGINT, true},
                         {SIGHUP, true},
                         {SIGXFSZ, false}}) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.otherThread ? " on another thread" : ""));
        WriteFile(Path("keep.bmp"), "earlier");
        const ImageHandle big = Big();
        // The signal's default action is restored and core files are turned off, so the child dies
        // by the signal without writing a core file.
        EXPECT_EXIT(
            {
                std::signal(c.signal, SIG_DFL);
                rlimit noCore{};
                setrlimit(RLIMIT_CORE, &noCore);
                if (c.otherThread) {
                    // Only the other thread may take the signal.
                    std::thread([] {
                        for (;;) pause();
                    }).detach();
                    sigset_t only;
                    sigemptyset(&only);
                    sigaddset(&only, c.signal);
                    // The signal is blocked only after the thread has started, since a new thread
                    // takes its mask from its creator; from here the main thread no longer takes
                    // it.
                    pthread_sigmask(SIG_BLOCK, &only, nullptr);
                }
                screen::SetBeforeReplacingWrite([&c] {
                    // For SIGXFSZ only the limit is set, and the write that passes it raises the
                    // signal.
                    if (c.signal == SIGXFSZ) LimitFileSize(1000);  // the write raises it
                    else kill(getpid(), c.signal);
                    // A signal for the other thread may take a moment to arrive.
                    if (c.otherThread) sleep(10);
                });
                SaveBmp(big, Path("keep.bmp"));
                std::_Exit(4);  // not reached
            },
            ::testing::KilledBySignal(c.signal), "");
        // The earlier file is intact and no temporary remains.
        EXPECT_EQ(ReadFile(Path("keep.bmp")), "earlier");
        EXPECT_EQ(Files(), std::set<std::string>{"keep.bmp"});
    }
}

TEST_F(NamedTemporaries, AnInPlaceRewriteCutShortRaisesAndLeavesTheFileEmpty) {
    WriteFile(Path("in.bmp"), std::string(5000, 'x'));
    ASSERT_EQ(chmod(Path("in.bmp").c_str(), 0666), 0);
    // The folder takes no new file, so in.bmp is rewritten in place; cut short at the limit, it is
    // left empty and error 68 is raised.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    const ImageHandle big = Big();
    AsAnotherUser([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        // A failed limit returns false, so the child exits 1 and the check fails.
        if (!LimitFileSize(1000)) return false;
        SaveBmp(big, Path("in.bmp"));
        return errors.numbers == std::vector<int32_t>{68} && ReadFile(Path("in.bmp")).empty() &&
               Files() == std::set<std::string>{"in.bmp"};
    });
    chmod(dir.c_str(), 0755);
}

}  // namespace
