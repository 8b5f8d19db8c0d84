// Loading the five frame sequences from numbered files in the current folder.
#include "showcase_fixture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <filesystem>
#include <fstream>

using namespace showcase_test;
namespace fs = std::filesystem;

namespace {

// Runs each test in a new empty folder that is the current directory.
class FrameLoading : public ::testing::Test {
protected:
    // Saves the starting directory for TearDown, then moves into a fresh folder; mkdtemp replaces
    // the XXXXXX inside pattern itself, so pattern then holds the folder's name. AnswerYesToErrors
    // is set last, and TearDown clears it again with an empty decision.
    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/showcase-frames-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::current_path(folder_);
        AnswerYesToErrors();
    }
    void TearDown() override {
        screen::SetErrorDecision({});
        // The old directory is restored before the folder is removed, so the process is not left
        // inside a deleted directory.
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    // An RGBA picture, every pixel `rgba` (bytes red, green, blue, alpha).
    static void WritePng(const std::string& name, int width, int height, std::array<uint8_t, 4> rgba) {
        std::vector<uint8_t> data;
        // Appends the four bytes once per pixel, row after row with no padding, which is why the
        // row stride passed below is width * 4.
        for (int i = 0; i < width * height; i++) data.insert(data.end(), rgba.begin(), rgba.end());
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on
        // after a failed write.
        ASSERT_NE(stbi_write_png(name.c_str(), width, height, 4, data.data(), width * 4), 0);
    }

    // A GIF89a with a 128-entry colour table and a transparent index. Every
    // code is written with 8 bits: a clear code before every 100 pixels keeps
    // the code size from growing.
    static void WriteGif(const std::string& name, int width, int height, const std::vector<uint8_t>& pixels,
                         const std::vector<uint32_t>& colours, int transparent) {
        std::string out = "GIF89a";
        auto put16 = [&out](int v) {
            out += static_cast<char>(v & 255);
            out += static_cast<char>((v >> 8) & 255);
        };
        put16(width);
        put16(height);
        out += static_cast<char>(0xE6);  // global table of 2^(6+1) entries
        out += '\0';
        out += '\0';
        // Always 128 entries: colours past the given list are black, and each 0xRRGGBB value is
        // split into its red, green and blue bytes.
        for (int i = 0; i < 128; i++) {
            uint32_t c = i < static_cast<int>(colours.size()) ? colours[static_cast<size_t>(i)] : 0;
            out += static_cast<char>((c >> 16) & 255);
            out += static_cast<char>((c >> 8) & 255);
            out += static_cast<char>(c & 255);
        }
        // Graphic control extension: its flag byte 1 says that the byte after the zero delay is
        // the transparent colour index.
        out += std::string("\x21\xF9\x04\x01\x00\x00", 6);
        out += static_cast<char>(transparent);
        out += '\0';
        out += '\x2C';
        put16(0);
        put16(0);
        put16(width);
        put16(height);
        out += '\0';
        out += '\x07';  // LZW minimum code size
        std::string codes;
        // With minimum code size 7, code 128 is clear and 129 is end of information, and every
        // pixel index below 128 is a literal. After a clear, 100 pixels add at most 99 table
        // entries, so codes stay below 256, 8-bit codes remain valid, and each code fills exactly
        // one byte.
        for (size_t i = 0; i < pixels.size(); i++) {
            if (i % 100 == 0) codes += static_cast<char>(128);
            codes += static_cast<char>(pixels[i]);
        }
        codes += static_cast<char>(129);
        // Data goes out in sub-blocks of at most 255 bytes, each led by its length. For example, 8
        // pixels give one clear, 8 literals and the end code: one block of 10 bytes.
        for (size_t i = 0; i < codes.size(); i += 255) {
            std::string block = codes.substr(i, 255);
            out += static_cast<char>(block.size());
            out += block;
        }
        out += '\0';
        out += '\x3B';
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before LoadAnimations reads it.
        std::ofstream(name, std::ios::binary) << out;
    }

    fs::path previous_, folder_;
};

// Each sequence has one entry more than its frames, with frames at 1 and up: walkers 1 to 19,
// searching 1 to 31, pointing 1 to 21 and typing 1 to 26.
void ExpectSizes() {
    EXPECT_EQ(WalkerFramesA.size(), 20u);
    EXPECT_EQ(WalkerFramesB.size(), 20u);
    EXPECT_EQ(RobotSearchingFrames.size(), 32u);
    EXPECT_EQ(RobotPointingFrames.size(), 22u);
    EXPECT_EQ(RobotTypingFrames.size(), 27u);
}

TEST_F(FrameLoading, AFolderWithoutFramesGivesMinusOneEverywhereWithoutAnError) {
    LoadAnimations();
    ExpectSizes();
    for (const FrameSequence* frames :
         {&WalkerFramesA, &WalkerFramesB, &RobotSearchingFrames, &RobotPointingFrames, &RobotTypingFrames}) {
        // Entry 0 is left unchecked; every frame entry whose file is missing must be -1.
        for (size_t i = 1; i < frames->size(); i++) EXPECT_EQ((*frames)[i], -1) << i;
    }
    EXPECT_TRUE(ReportedErrors.empty());
}

TEST_F(FrameLoading, NumbersHaveTwoDigitsAndAMissingFileLeavesMinusOne) {
    // Each picture is as wide as its number, so an entry shows which file it came from.
    for (int i = 1; i <= 26; i++) {
        if (i == 5) continue;
        // Frames below 10 get a leading zero, so frame 3 is read from robot_typing_03.png.
        std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        WritePng("robot_typing_" + number + ".png", i, 1, {1, 2, 3, 255});
    }
    // Names that are not the fifth frame's.
    WritePng("robot_typing_5.png", 50, 1, {1, 2, 3, 255});
    // Neither the one-digit nor the three-digit name fills entry 5, and the other sets' files land
    // only at their own numbers.
    WritePng("robot_typing_005.png", 50, 1, {1, 2, 3, 255});
    WritePng("robot_pointing_01.png", 60, 2, {1, 2, 3, 255});
    WritePng("robot_searching_31.png", 31, 3, {1, 2, 3, 255});
    WritePng("warwalk_30hue_x3_NearestNeighbor19.gif", 19, 4, {1, 2, 3, 255});
    LoadAnimations();
    ExpectSizes();
    for (int i = 1; i <= 26; i++) {
        ImageHandle frame = RobotTypingFrames[static_cast<size_t>(i)];
        if (i == 5) {
            EXPECT_EQ(frame, -1);
        } else {
            ASSERT_NE(frame, -1) << i;
            EXPECT_EQ(PixelSize(frame), 4);
            EXPECT_EQ(ImageWidth(frame), i);
        }
    }
    EXPECT_EQ(ImageWidth(RobotPointingFrames[1]), 60);
    EXPECT_EQ(RobotPointingFrames[2], -1);
    EXPECT_EQ(ImageWidth(RobotSearchingFrames[31]), 31);
    EXPECT_EQ(RobotSearchingFrames[1], -1);
    // That file is a PNG under the walker set's .gif name, told apart from the others by its
    // height of 4.
    EXPECT_EQ(ImageHeight(WalkerFramesA[19]), 4);
    EXPECT_EQ(WalkerFramesA[1], -1);
    EXPECT_TRUE(ReportedErrors.empty());
}

TEST_F(FrameLoading, APngUnderAGifNameLoadsWithItsAlpha) {
    WritePng("warwalk_30hue_x3_NearestNeighbor01.gif", 3, 2, {10, 20, 30, 0});
    WritePng("warwalk_30hue_x3_NearestNeighbor02.gif", 3, 2, {10, 20, 30, 255});
    LoadAnimations();
    ASSERT_NE(WalkerFramesA[1], -1);
    ASSERT_NE(WalkerFramesA[2], -1);
    EXPECT_EQ(ImageWidth(WalkerFramesA[1]), 3);
    EXPECT_EQ(ImageHeight(WalkerFramesA[1]), 2);
    // The top byte of a pixel is its alpha, so the fully transparent source stays transparent
    // after loading.
    EXPECT_EQ(PixelOf(WalkerFramesA[1], 2, 1) >> 24, 0u);
    // Alpha, red, green and blue run from the high to the low byte: 10, 20, 30 become 0x0A, 0x14,
    // 0x1E.
    EXPECT_EQ(PixelOf(WalkerFramesA[2], 2, 1), 0xFF0A141Eu);
}

TEST_F(FrameLoading, AGifsTransparentColourGivesAlphaZero) {
    // Colour indices in row order for a 4 x 2 picture; index 0 is the one marked transparent.
    const std::vector<uint8_t> pixels = {0, 1, 2, 1, 1, 0, 2, 2};
    WriteGif("warwalk_152hue-52sat_x3_NearestNeighbor01.gif", 4, 2, pixels, {0x0A141E, 0xFF0000, 0x0000FF}, 0);
    LoadAnimations();
    ImageHandle frame = WalkerFramesB[1];
    ASSERT_NE(frame, -1);
    EXPECT_EQ(ImageWidth(frame), 4);
    EXPECT_EQ(ImageHeight(frame), 2);
    for (int i = 0; i < 8; i++) {
        uint32_t pixel = PixelOf(frame, i % 4, i / 4);
        switch (pixels[static_cast<size_t>(i)]) {
        // For a transparent pixel only the alpha is checked; its colour bytes are left open.
        case 0: EXPECT_EQ(pixel >> 24, 0u) << i; break;
        case 1: EXPECT_EQ(pixel, 0xFFFF0000u) << i; break;
        default: EXPECT_EQ(pixel, 0xFF0000FFu) << i; break;
        }
    }
}

}  // namespace
