// LoadImage: decoding by content, alpha of each format, and the cases that
// give -1 without an error. Fixtures are written at test time.
#include "support.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Four RGBA pixels in a 2x2 picture: red, green / blue, white; alphas vary.
const unsigned char rgba[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255};

// A 3x1 GIF with a 4-colour table; index 1 is the transparent colour. Every
// code is preceded by a clear code, so the codes stay 3 bits wide.
std::string TinyGif(int width = 3, int height = 1) {
    std::string gif = "GIF89a";
    auto word = [&](int v) { gif += static_cast<char>(v & 255), gif += static_cast<char>(v >> 8); };
    word(width);
    word(height);
    gif += "\x81";  // global colour table of 4 entries
    gif += std::string("\0\0", 2);
    gif += std::string(
        "\x10\x20\x30"
        "\xff\x00\x00"
        "\x00\x00\xff"
        "\xff\xff\xff",
        12);
    gif += std::string("\x21\xf9\x04\x01\x00\x00\x01\x00", 8);  // transparent index 1
    gif += '\x2c';
    word(0);
    word(0);
    word(3);
    word(1);
    gif += '\0';
    gif += '\x02';                              // minimum code size
    const int codes[] = {4, 0, 4, 1, 4, 2, 5};  // clear, 0, clear, 1, clear, 2, end
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    for (int code : codes) {
        bits |= uint32_t(code) << count;
        count += 3;
        while (count >= 8) {
            data += static_cast<char>(bits & 255);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) data += static_cast<char>(bits & 255);
    gif += static_cast<char>(data.size());
    gif += data;
    gif += '\0';
    gif += '\x3b';
    return gif;
}

class LoadImageTest : public FolderTest {
protected:
    std::vector<uint32_t> Pixels(ImageHandle handle) const { return ImageOf(handle).argb; }
};

TEST_F(LoadImageTest, PngKeepsItsAlpha) {
    ASSERT_TRUE(stbi_write_png(Path("a.png").c_str(), 2, 2, 4, rgba, 8));
    const ImageHandle image = LoadImage(Path("a.png"));
    ASSERT_LT(image, -1);
    EXPECT_EQ(PixelSize(image), 4);
    EXPECT_EQ(ImageWidth(image), 2);
    EXPECT_EQ(ImageHeight(image), 2);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu}));
    EXPECT_EQ(ImageOf(image).foreground, 0xFFFFFFFFu);
    EXPECT_EQ(ImageOf(image).background, 0xFF000000u);
    EXPECT_EQ(LoadImage(Path("a.png"), 32), image - 1);  // a new image each time
    EXPECT_TRUE(reports.empty());
}

TEST_F(LoadImageTest, BmpIsOpaqueEvenWithAnAlphaChannel) {
    ASSERT_TRUE(stbi_write_bmp(Path("a.bmp").c_str(), 2, 2, 4, rgba));
    ASSERT_TRUE(stbi_write_bmp(Path("b.bmp").c_str(), 2, 2, 3, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"));
    const ImageHandle a = LoadImage(Path("a.bmp")), b = LoadImage(Path("b.bmp"));
    EXPECT_EQ(Pixels(a), (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu}));
}

TEST_F(LoadImageTest, JpegIsOpaqueAndClose) {
    std::vector<unsigned char> grey(16 * 16 * 3, 0);
    for (size_t i = 0; i < grey.size(); i += 3) grey[i] = 200, grey[i + 1] = 100, grey[i + 2] = 50;
    ASSERT_TRUE(stbi_write_jpg(Path("a.jpg").c_str(), 16, 16, 3, grey.data(), 95));
    const ImageHandle image = LoadImage(Path("a.jpg"));
    ASSERT_LT(image, -1);
    for (uint32_t pixel : Pixels(image)) {
        EXPECT_EQ(pixel >> 24, 255u);
        EXPECT_NEAR(int((pixel >> 16) & 255), 200, 4);
        EXPECT_NEAR(int((pixel >> 8) & 255), 100, 4);
        EXPECT_NEAR(int(pixel & 255), 50, 4);
    }
}

TEST_F(LoadImageTest, GifFirstFrameWithItsTransparentColourAtAlphaZero) {
    Write("a.gif", TinyGif());
    const ImageHandle image = LoadImage(Path("a.gif"), 32);
    ASSERT_LT(image, -1);
    const std::vector<uint32_t> pixels = Pixels(image);
    ASSERT_EQ(pixels.size(), 3u);
    EXPECT_EQ(pixels[0], 0xFF102030u);
    EXPECT_EQ(pixels[1] >> 24, 0u);
    EXPECT_EQ(pixels[2], 0xFF0000FFu);
}

TEST_F(LoadImageTest, ContentDecidesNotTheName) {
    ASSERT_TRUE(stbi_write_png(Path("png.gif").c_str(), 2, 2, 4, rgba, 8));
    Write("gif.png", TinyGif());
    const ImageHandle png = LoadImage(Path("png.gif")), gif = LoadImage(Path("gif.png"));
    EXPECT_EQ(Pixels(png)[1], 0x8000FF00u);
    EXPECT_EQ(Pixels(gif)[0], 0xFF102030u);
}

TEST_F(LoadImageTest, FailuresGiveMinusOneWithoutAnError) {
    Write("garbage.png", "this is not a picture at all, just some text\n");
    Write("empty.png", "");
    ASSERT_TRUE(stbi_write_png(Path("whole.png").c_str(), 2, 2, 4, rgba, 8));
    std::ifstream in(Path("whole.png"), std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Write("cut.png", png.substr(0, 40));
    std::filesystem::create_directory(Path("folder.png"));
    for (const std::string& name : {std::string(), Path("missing.png"), Path("garbage.png"), Path("empty.png"),
                                    Path("cut.png"), Path("folder.png"), Path("whole.png") + std::string(1, '\0')})
        EXPECT_EQ(LoadImage(name), -1) << name;
    EXPECT_TRUE(reports.empty());
}

// The decoder fills a JPEG Huffman table without checking that its counts fit
// 256 entries; such a file must be refused before it writes past them (the
// sanitizer build sees the write).
TEST_F(LoadImageTest, JpegHuffmanTableTooLargeIsRefusedAndAGoodOneStillLoads) {
    std::vector<unsigned char> grey(8 * 8 * 3, 90);
    ASSERT_TRUE(stbi_write_jpg(Path("good.jpg").c_str(), 8, 8, 3, grey.data(), 90));
    std::ifstream in(Path("good.jpg"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t dht = good.find("\xff\xc4");
    ASSERT_NE(dht, std::string::npos);

    std::string bad = good;
    bad.replace(dht + 5, 16, std::string(16, '\xff'));  // 4080 codes in the first table
    // The same bytes inside a comment segment are not a table: that file still loads.
    const std::string comment = std::string("\xff\xfe\x00\x17\xff\xc4\x00\x13\x00", 9) + std::string(16, '\xff');
    const std::string commented = good.substr(0, 2) + comment + good.substr(2);
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    for (const Case& c :
         {Case{"good.jpg", good, true}, Case{"bad.jpg", bad, false}, Case{"commented.jpg", commented, true}}) {
        Write(c.name, c.bytes);
        const ImageHandle image = LoadImage(Path(c.name));
        EXPECT_EQ(image < -1, c.loads) << c.name;
        if (image < -1) {
            EXPECT_EQ(Pixels(image).size(), 64u) << c.name;
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(LoadImageTest, HugeDeclaredSizeIsRefusedBeforeDecoding) {
    Write("huge.gif", TinyGif(16384, 16384));  // 256 Mi pixels declared, 3 drawn
    EXPECT_EQ(LoadImage(Path("huge.gif")), -1);
    EXPECT_TRUE(reports.empty());
}

// Each format the general decoder is kept for, written by hand at the size
// given: every one loads, and a cut one loads with black (zero) pixels past
// the cut, never the heap's earlier bytes.
std::string Pgm(int w, int h, int maxValue, const std::string& samples) {
    return "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxValue) + "\n" + samples;
}

std::string Tga24(int w, int h, const std::string& pixels) {
    std::string tga(18, '\0');
    tga[2] = 2;  // uncompressed true colour
    tga[12] = static_cast<char>(w & 255), tga[13] = static_cast<char>(w >> 8);
    tga[14] = static_cast<char>(h & 255), tga[15] = static_cast<char>(h >> 8);
    tga[16] = 24;
    tga[17] = 0x20;  // top-down
    return tga + pixels;
}

// Leaves freed heap blocks of about this size full of 0xAB, so that a decoder
// that hands out unwritten bytes shows them.
void DirtyTheHeap(size_t size) {
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        void* p = std::malloc(size);
        std::memset(p, 0xAB, size);
        blocks.push_back(p);
    }
    for (void* p : blocks) std::free(p);
}

TEST_F(LoadImageTest, CutTgaAndPgmLoadWithBlackPixelsPastTheCut) {
    constexpr int W = 64, H = 64;
    const std::string grey(W * H / 2, '\x40'), colour(W * H * 3 / 2, '\x40');
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t first;
        long black;
    };
    // A cut PNM gives no sample at all, a cut TGA its whole rows.
    for (const Case& c : {Case{"cut.pgm", Pgm(W, H, 255, grey), 0xFF000000u, W * H},
                          Case{"cut.tga", Tga24(W, H, colour), 0xFF404040u, W * H / 2}}) {
        Write(c.name, c.bytes);
        DirtyTheHeap(W * H * 4);
        DirtyTheHeap(W * H * 3);
        DirtyTheHeap(W * H);
        const ImageHandle image = LoadImage(Path(c.name));
        ASSERT_LT(image, -1) << c.name;
        const std::vector<uint32_t> pixels = Pixels(image);
        ASSERT_EQ(pixels.size(), size_t(W * H));
        EXPECT_EQ(pixels[0], c.first) << c.name;
        EXPECT_EQ(pixels.back(), 0xFF000000u) << c.name;
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFF000000u), c.black) << c.name;
    }
    EXPECT_TRUE(reports.empty());
}

// A PSD picture of one pixel: raw planar channels, 8 bits each.
std::string Psd(const std::string& channelBytes) {
    std::string psd = "8BPS";
    psd += std::string("\0\x01", 2) + std::string(6, '\0');
    psd += std::string("\0", 1) + char(channelBytes.size());  // channels
    psd += std::string("\0\0\0\x01\0\0\0\x01", 8);            // height, width
    psd += std::string("\0\x08\0\x03", 4);                    // depth 8, RGB
    psd += std::string(12, '\0');                             // no colour data, resources, layers
    psd += std::string("\0\0", 2);                            // raw
    return psd + channelBytes;
}

// 16-bit PNM overruns the decoder's buffer, a short Radiance RLE run hangs it,
// and its matte removal of a PSD with alpha converts out of range: all are
// refused at once; 8-bit PNM and PSD without alpha still load.
TEST_F(LoadImageTest, UnsafeHeadersAreRefused) {
    std::string big16(512 * 512 * 2, '\x7f');
    const std::string hdr =
        std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n") + "\x02\x02\x00\x08\x81";
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    for (const Case& c :
         {Case{"big16.pgm", Pgm(512, 512, 65535, big16), false},
          Case{"small16.pgm", Pgm(2, 2, 1000, std::string(8, '\x01')), false},
          Case{"ppm16.ppm", "P6\n2 1\n# a comment\n65535\n" + std::string(12, '\x01'), false},
          Case{"overflow.pgm", Pgm(2, 2, 255, "").replace(3, 1, "99999999999"), false},
          Case{"short_run.hdr", hdr, false}, Case{"alpha.psd", Psd(std::string("\0\0\0\x01", 4)), false},
          Case{"rgb.psd", Psd("\x01\x02\x03"), true}, Case{"grey8.pgm", Pgm(2, 1, 255, "\x10\x20"), true},
          Case{"commented.ppm", "P6\n# made by hand\n1 1 255\n\x01\x02\x03", true}}) {
        Write(c.name, c.bytes);
        const ImageHandle image = LoadImage(Path(c.name));
        EXPECT_EQ(image < -1, c.loads) << c.name;
    }
    EXPECT_EQ(Pixels(LoadImage(Path("grey8.pgm"))), (std::vector<uint32_t>{0xFF101010u, 0xFF202020u}));
    EXPECT_EQ(Pixels(LoadImage(Path("commented.ppm"))), (std::vector<uint32_t>{0xFF010203u}));
    EXPECT_EQ(Pixels(LoadImage(Path("rgb.psd"))), (std::vector<uint32_t>{0xFF010203u}));
    EXPECT_TRUE(reports.empty());
}

// A 24-bit BMP with the height given (negative: top-down) and the size field.
std::string Bmp24(int w, int h, const std::vector<uint32_t>& rgbRows, int64_t sizeField = -1) {
    const int stride = (w * 3 + 3) & ~3;
    const int rows = h < 0 ? -h : h;
    std::string pixels;
    for (int y = 0; y < rows; ++y) {
        std::string row(size_t(stride), '\0');
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = rgbRows[size_t(y * w + x)];
            row[size_t(3 * x)] = char(rgb & 255), row[size_t(3 * x + 1)] = char(rgb >> 8 & 255),
                           row[size_t(3 * x + 2)] = char(rgb >> 16);
        }
        pixels += row;
    }
    std::string bmp = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += char(v >> (8 * i) & 255);
    };
    auto u16 = [&](uint32_t v) { bmp += char(v & 255), bmp += char(v >> 8); };
    u32(sizeField < 0 ? uint32_t(54 + pixels.size()) : uint32_t(sizeField));
    u32(0), u32(54), u32(40), u32(uint32_t(w)), u32(uint32_t(h)), u16(1), u16(24), u32(0),
        u32(uint32_t(pixels.size()));
    u32(2835), u32(2835), u32(0), u32(0);
    return bmp + pixels;
}

TEST_F(LoadImageTest, TopDownBmpLoadsTheRightWayUp) {
    const std::vector<uint32_t> rows = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x010203};  // 2 x 3
    Write("top_down.bmp", Bmp24(2, -3, rows));
    Write("bottom_up.bmp", Bmp24(2, 3, rows));
    const ImageHandle topDownImage = LoadImage(Path("top_down.bmp")),
                      bottomUpImage = LoadImage(Path("bottom_up.bmp"));
    ASSERT_LT(topDownImage, -1);
    ASSERT_LT(bottomUpImage, -1);
    const std::vector<uint32_t> topDown = Pixels(topDownImage), bottomUp = Pixels(bottomUpImage);
    EXPECT_EQ(topDown, (std::vector<uint32_t>{0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u,
                                              0xFF010203u}));
    EXPECT_EQ(bottomUp, (std::vector<uint32_t>{0xFFD0E0F0u, 0xFF010203u, 0xFF708090u, 0xFFA0B0C0u, 0xFF102030u,
                                               0xFF405060u}));
    EXPECT_TRUE(reports.empty());
}

// Only "BM" with a size field equal to the file size is the opaque BMP; another
// "BM" file goes to the general decoder and keeps the alpha it reads.
TEST_F(LoadImageTest, BmWithAnotherSizeFieldKeepsItsAlpha) {
    ASSERT_TRUE(stbi_write_bmp(Path("a.bmp").c_str(), 2, 2, 4, rgba));
    std::ifstream in(Path("a.bmp"), std::ios::binary);
    std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (uint32_t field : {0u, uint32_t(bmp.size()) + 1u, uint32_t(bmp.size()) - 1u}) {
        std::string other = bmp;
        for (int i = 0; i < 4; ++i) other[size_t(2 + i)] = char(field >> (8 * i) & 255);
        Write("other.bmp", other);
        EXPECT_EQ(Pixels(LoadImage(Path("other.bmp"))),
                  (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu, 0xFFFFFFFFu}))
            << field;
    }
    EXPECT_TRUE(reports.empty());
}

// A picture over the pixel cap gives -1 and one line that says so, for each
// decoder; a missing file says nothing.
TEST_F(LoadImageTest, PictureOverThePixelCapSaysItIsTooLarge) {
    std::string png = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\x01\x08\x06\0\0\0", 21);
    png += std::string(4, '\0');  // checksum (not checked)
    std::vector<unsigned char> grey(8 * 8 * 3, 90);
    ASSERT_TRUE(stbi_write_jpg(Path("a.jpg").c_str(), 8, 8, 3, grey.data(), 90));
    std::ifstream in(Path("a.jpg"), std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t sof = jpeg.find("\xff\xc0");
    ASSERT_NE(sof, std::string::npos);
    jpeg.replace(sof + 5, 4, "\xff\xf0\xff\xf0");  // 65520 x 65520
    struct Case {
        const char* name;
        std::string bytes;
        const char* size;
    };
    for (const Case& c : {Case{"huge.gif", TinyGif(16384, 16385), "16384 x 16385"},
                          Case{"huge.png", png, "16384 x 16385"}, Case{"huge.jpg", jpeg, "65520 x 65520"}}) {
        Write(c.name, c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadImage(Path(c.name)), -1) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("the picture is too large: ") + c.size +
                            " pixels, more than the limit of 134217728 pixels\n"),
                  std::string::npos)
            << c.name << ": " << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImage(Path("missing.png")), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(reports.empty());
}

// A FIFO or a device is not read (no writer would ever end it); a link to a
// regular file still is.
TEST_F(LoadImageTest, NonRegularFilesGiveMinusOneWithoutBlocking) {
    ASSERT_EQ(mkfifo(Path("fifo.png").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", Path("zero.png"));
    std::filesystem::create_symlink(Path("fifo.png"), Path("fifo_link.png"));
    ASSERT_TRUE(stbi_write_png(Path("a.png").c_str(), 2, 2, 4, rgba, 8));
    std::filesystem::create_symlink(Path("a.png"), Path("link.png"));
    for (const char* name : {"fifo.png", "zero.png", "fifo_link.png", "/dev/null"}) {
        const std::string path = name[0] == '/' ? std::string(name) : Path(name);
        EXPECT_EQ(LoadImage(path), -1) << name;
    }
    EXPECT_EQ(Pixels(LoadImage(Path("link.png"))).size(), 4u);
    EXPECT_TRUE(reports.empty());
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define UNDER_SANITIZER 1
#endif
#endif

// Out of memory while reading or decoding is a failed load (-1), not an abort,
// for each decoder. (A sanitizer reserves address space that the limit denies.)
TEST_F(LoadImageTest, OutOfMemoryGivesMinusOne) {
#ifdef UNDER_SANITIZER
    GTEST_SKIP() << "address-space limit and sanitizer do not mix";
#else
    constexpr int W = 2000, H = 1500;  // 12 MB of pixels
    std::vector<unsigned char> pixels(size_t(W) * H * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7 % 251);
    ASSERT_TRUE(stbi_write_png(Path("big.png").c_str(), W, H, 3, pixels.data(), W * 3));
    ASSERT_TRUE(stbi_write_jpg(Path("big.jpg").c_str(), W, H, 3, pixels.data(), 90));
    ASSERT_TRUE(stbi_write_bmp(Path("big.bmp").c_str(), W, H, 3, pixels.data()));
    for (const char* name : {"big.png", "big.jpg", "big.bmp"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Room for what is mapped now and a few megabytes, not for the picture.
            // The heap's free top goes back first: after an earlier run of this
            // test it holds the freed pixels and would give the picture room.
            malloc_trim(0);
            std::ifstream status("/proc/self/status");
            std::string line;
            long vmKb = 0;
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0) vmKb = std::atol(line.c_str() + 7);
            const rlimit limit{rlim_t(vmKb + 8 * 1024) * 1024, rlim_t(vmKb + 8 * 1024) * 1024};
            if (vmKb == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
            _exit(LoadImage(Path(name)) == -1 ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << name << " ended by signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << name;
        }
    }
#endif
}

}  // namespace
