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
#include <climits>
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
    Write("secret.png", png);
    ASSERT_EQ(chmod(Path("secret.png").c_str(), 0), 0);
    const bool root = geteuid() == 0;  // reads it all the same
    struct Case {
        std::string name;
        const char* why;  // in the one line that names the file
    };
    for (const Case& c :
         {Case{"", "no such file"}, Case{Path("missing.png"), "no such file"},
          Case{Path("no/such/folder.png"), "no such file"},
          Case{Path("garbage.png"), "not a picture this program reads"}, Case{Path("empty.png"), "it is empty"},
          Case{Path("cut.png"), "its PNG data is damaged or ends early"},
          Case{Path("folder.png"), "it is a folder"}, Case{"/dev/null", "it is not a regular file"},
          Case{Path("secret.png"), root ? nullptr : "no permission to read it"}}) {
        if (c.why == nullptr) continue;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadImage(c.name), -1) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  screen::ProgramName() + ": cannot load picture \"" + c.name + "\": " + c.why + "\n");
    }
    // A byte that would break the line shows as '?'.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImage(Path("two\nlines.png")), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              screen::ProgramName() + ": cannot load picture \"" + Path("two?lines.png") + "\": no such file\n");
    EXPECT_EQ(LoadImage(Path("whole.png") + std::string(1, '\0')), -1);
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
// given.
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

// A picture whose pixel data ends before the picture does gives -1 and says
// so, in every format the general decoder reads zeros for; the same picture
// whole loads. (A BMP may leave out its last row's padding.)
TEST_F(LoadImageTest, CutPicturesGiveMinusOneAndSayTheirDataEndsEarly) {
    constexpr int W = 5, H = 4;
    const std::string bmp = Bmp24(W, H, std::vector<uint32_t>(W * H, 0x203040u));
    const std::string pgm = Pgm(W, H, 255, std::string(W * H, '\x40'));
    const std::string ppm = "P6\n5 4\n255\n" + std::string(W * H * 3, '\x50');
    const std::string tga = Tga24(W, H, std::string(W * H * 3, '\x60'));
    // RLE: a run of 4 pixels, then 16 literal ones.
    std::string tgaRle = Tga24(W, H, "\x83" + std::string(3, '\x10') + "\x0f" + std::string(16 * 3, '\x20'));
    tgaRle[2] = 10;
    const std::string psd = Psd(std::string(3, '\x70'));
    // A GIF of one colour: a clear code before every pixel keeps every code 3 bits wide.
    std::string lzw;
    uint32_t bitBuffer = 0, bitCount = 0;
    const auto code = [&](uint32_t v) {
        bitBuffer |= v << bitCount, bitCount += 3;
        for (; bitCount >= 8; bitCount -= 8, bitBuffer >>= 8) lzw += char(bitBuffer & 255);
    };
    for (int i = 0; i < W * H; ++i) code(4), code(0);
    code(5);
    lzw += char(bitBuffer & 255);
    const std::string gif = std::string("GIF89a\x05\0\x04\0\x80\0\0", 13) + std::string("\xff\0\0\0\xff\0", 6) +
                            std::string("\x2c\0\0\0\0\x05\0\x04\0\0\x02", 11) + char(lzw.size()) + lzw +
                            std::string("\0\x3b", 2);
    // RLE PSD of one pixel: the row counts, then a literal byte per channel.
    std::string psdRle = psd.substr(0, psd.size() - 3);
    psdRle.back() = 1;
    psdRle += std::string("\0\x02\0\x02\0\x02", 6) + std::string("\x00\x11\x00\x22\x00\x33", 6);
    struct Case {
        const char* name;
        std::string whole;
        size_t cut;  // bytes left
        size_t pixels = W * H;
    };
    for (const Case& c : {Case{"header.bmp", bmp, 54}, Case{"row.bmp", bmp, bmp.size() - 3 - 1},
                          Case{"header.pgm", pgm, pgm.size() - W * H}, Case{"sample.pgm", pgm, pgm.size() - 1},
                          Case{"header.ppm", ppm, 11}, Case{"sample.ppm", ppm, ppm.size() - 1},
                          Case{"pixel.tga", tga, tga.size() - 1}, Case{"run.tga", tgaRle, 18 + 2},
                          Case{"literal.tga", tgaRle, tgaRle.size() - 1}, Case{"plane.psd", psd, psd.size() - 1, 1},
                          Case{"rle.psd", psdRle, psdRle.size() - 1, 1}, Case{"table.gif", gif, 16},
                          Case{"data.gif", gif, gif.size() - 6}}) {
        Write(c.name, c.whole);
        const ImageHandle whole = LoadImage(Path(c.name));
        ASSERT_LT(whole, -1) << c.name;
        EXPECT_EQ(Pixels(whole).size(), c.pixels) << c.name;
        Write(c.name, c.whole.substr(0, c.cut));
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadImage(Path(c.name)), -1) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  screen::ProgramName() + ": cannot load picture \"" + Path(c.name) + "\": its data ends early\n")
            << c.name;
    }
    // Without the last row's padding (3 bytes) the picture is whole.
    Write("unpadded.bmp", bmp.substr(0, bmp.size() - 1));
    EXPECT_LT(LoadImage(Path("unpadded.bmp")), -1);
    // A cut JPEG loads, as in every other reader.
    std::vector<unsigned char> grey(64 * 64 * 3, 90);
    ASSERT_TRUE(stbi_write_jpg(Path("a.jpg").c_str(), 64, 64, 3, grey.data(), 90));
    std::ifstream in(Path("a.jpg"), std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t scan = jpeg.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    Write("cut.jpg", jpeg.substr(0, scan + (jpeg.size() - scan) / 2));
    EXPECT_LT(LoadImage(Path("cut.jpg")), -1);
    EXPECT_TRUE(reports.empty());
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
// decoder; a missing file says so in its own line.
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
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              screen::ProgramName() + ": cannot load picture \"" + Path("missing.png") + "\": no such file\n");
    EXPECT_TRUE(reports.empty());
}

// A JPEG of 8x8 pixels declared as width x height: a cut JPEG loads (grey
// past its data), so this is a picture of that size from a small file.
std::string DeclaredJpeg(const std::string& path, int width, int height) {
    std::vector<unsigned char> grey(8 * 8 * 3, 90);
    if (!stbi_write_jpg(path.c_str(), 8, 8, 3, grey.data(), 90)) return {};
    std::ifstream in(path, std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t sof = jpeg.find("\xff\xc0");
    if (sof == std::string::npos) return {};
    const char size[4] = {char(height >> 8), char(height & 255), char(width >> 8), char(width & 255)};
    jpeg.replace(sof + 5, 4, size, 4);
    return jpeg;
}

// The pixel cap is 2^27 pixels: a picture of exactly that many loads, one
// row more is too large.
TEST_F(LoadImageTest, PictureOfExactlyThePixelCapLoads) {
    Write("cap.jpg", DeclaredJpeg(Path("cap.jpg"), 16384, 8192));
    const ImageHandle image = LoadImage(Path("cap.jpg"));
    ASSERT_LT(image, -1);
    EXPECT_EQ(ImageWidth(image), 16384);
    EXPECT_EQ(ImageHeight(image), 8192);
    screen::FreeImage(image);
    Write("over.jpg", DeclaredJpeg(Path("over.jpg"), 16384, 8193));
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImage(Path("over.jpg")), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("the picture is too large: 16384 x 8193 pixels"),
              std::string::npos);
    EXPECT_TRUE(reports.empty());
}

// All live images share one memory budget: a picture that would pass it gives
// -1 before it is decoded, with a line that says so; freeing an image makes
// room again.
TEST_F(LoadImageTest, PicturesBeyondTheMemoryBudgetGiveMinusOne) {
    EXPECT_EQ(screen::ImageMemoryBudget(),
              std::min(screen::ImageBudgetCeiling, int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE) / 2));
    struct Restore {
        ~Restore() { screen::SetImageMemoryBudget(0); }
    } restore;
    const int64_t MiB = int64_t(1) << 20;
    Write("a.jpg", DeclaredJpeg(Path("a.jpg"), 1024, 256));  // 1 MiB of pixels
    screen::SetImageMemoryBudget(screen::LiveImageBytes() + 3 * MiB);
    const int64_t budgetMiB = screen::ImageMemoryBudget() / MiB;
    std::vector<ImageHandle> loaded;
    for (int i = 0; i < 3; ++i) loaded.push_back(LoadImage(Path("a.jpg")));
    for (ImageHandle h : loaded) EXPECT_LT(h, -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImage(Path("a.jpg")), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              screen::ProgramName() + ": cannot load picture \"" + Path("a.jpg") +
                  "\": 1024 x 256 pixels need 1 MiB, more than is left of the budget of " +
                  std::to_string(budgetMiB) + " MiB for all pictures together\n");
    screen::FreeImage(loaded.back());
    EXPECT_LT(LoadImage(Path("a.jpg")), -1);
    EXPECT_TRUE(reports.empty());
}

// The decoders take an int length: a file of INT_MAX - 1 bytes is read (a
// GIF ends at its trailer, whatever follows), one of INT_MAX is refused.
TEST_F(LoadImageTest, FilesUpTo2GiBAreRead) {
    for (const off_t size : {off_t(INT_MAX) - 1, off_t(INT_MAX)}) {
        Write("big.gif", TinyGif());
        ASSERT_EQ(truncate(Path("big.gif").c_str(), size), 0);
        testing::internal::CaptureStderr();
        const ImageHandle image = LoadImage(Path("big.gif"));
        const std::string said = testing::internal::GetCapturedStderr();
        if (size < INT_MAX) {
            EXPECT_LT(image, -1) << said;
            screen::FreeImage(image);
        } else {
            EXPECT_EQ(image, -1);
            EXPECT_EQ(said, screen::ProgramName() + ": cannot load picture \"" + Path("big.gif") +
                                "\": it is 2 GiB or larger, more than this program reads\n");
        }
        std::filesystem::remove(Path("big.gif"));
    }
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
