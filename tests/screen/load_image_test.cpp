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

#include <cstdlib>
#include <filesystem>
#include <fstream>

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
    gif += std::string("\x10\x20\x30" "\xff\x00\x00" "\x00\x00\xff" "\xff\xff\xff", 12);
    gif += std::string("\x21\xf9\x04\x01\x00\x00\x01\x00", 8);  // transparent index 1
    gif += '\x2c';
    word(0);
    word(0);
    word(3);
    word(1);
    gif += '\0';
    gif += '\x02';  // minimum code size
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
    for (const Case& c : {Case{"good.jpg", good, true}, Case{"bad.jpg", bad, false},
                          Case{"commented.jpg", commented, true}}) {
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

}  // namespace
