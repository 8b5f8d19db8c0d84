// The text-layer tool in-process, for what the executable cannot show without a
// dialog: going on (Yes) after the line table is full.
#include "app/program.h"
#include "image_output/bmp.h"
#include "screen/testing.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Every RuntimeError is answered Yes and its number appended to `log`.
void RunToolAnsweringYes(const fs::path& dir, const fs::path& log) {
    screen::SetErrorDecision([log](const screen::ErrorReport& report) {
        std::ofstream(log, std::ios::app) << report.number << "\n";
        return true;
    });
    const char* argv[] = {"brevolandis", "pic.bmp", nullptr};
    screen::SetCommandLine(2, const_cast<char**>(argv));
    BasePath = dir.string() + "/";
    RunTextLayerTool();
}

TEST(TextLayerToolDeathTest, GoingOnPastLineHundredStoresAndDrawsNothingMore) {
    std::string pattern = (fs::path(testing::TempDir()) / "brevolandis-yes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path log = dir / "errors.log";

    // A 32-bit picture of 4 x 104 cells, so lines 101..103 would still fall inside it.
    const ImageHandle source = NewImage(32, 104 * 16, Argb32Mode);
    SelectScreen(source);
    for (int y = 0; y < 104 * 16; ++y)
        for (int x = 0; x < 32; ++x) SetPixel(x, y, 0xFF000000u | (x * 8) << 16 | (y & 255) << 8 | 0x40);
    SaveBmp(source, (dir / "pic.bmp").string());
    std::string text;
    for (int i = 1; i <= 103; ++i) text += std::to_string(i) + "\n";
    std::ofstream(dir / "textlayer.txt", std::ios::binary) << text;

    // The BMP is written, but the run went on after errors: not a success.
    EXPECT_EXIT(RunToolAnsweringYes(dir, log), ::testing::ExitedWithCode(1), "");

    // Each extra line fails twice, once where it is stored and once where it is drawn.
    std::ostringstream errors;
    errors << std::ifstream(log).rdbuf();
    EXPECT_EQ(errors.str(), "9\n9\n9\n9\n9\n9\n");

    const ImageHandle before = LoadImage((dir / "pic.bmp").string());
    const ImageHandle after = LoadImage((dir / "text_pic.bmp").string());
    ASSERT_LT(after, -1);
    ASSERT_EQ(ImageWidth(after), 32);
    ASSERT_EQ(ImageHeight(after), 104 * 16);
    const auto& font = screen::BuiltInFont();
    int differences = 0;
    for (int y = 0; y < 104 * 16; ++y) {
        const int line = 104 - 1 - y / 16;  // the line whose row this is
        const std::string drawn = line >= 1 && line <= 100 ? std::to_string(line) : "";
        const int startX = (4 - static_cast<int>(drawn.size()) - 1) * 8;
        for (int x = 0; x < 32; ++x) {
            SelectSource(before);
            uint32_t expected = static_cast<uint32_t>(ReadPixel(x, y));
            const int k = x < startX ? -1 : (x - startX) / 8;
            if (k >= 0 && k < static_cast<int>(drawn.size())) {
                const bool set =
                    font[static_cast<unsigned char>(drawn[k]) * 16 + y % 16] & (0x80 >> ((x - startX) % 8));
                expected = set ? 0xFFFFFFFFu : 0xFF000000u;
            }
            SelectSource(after);
            if (static_cast<uint32_t>(ReadPixel(x, y)) != expected && ++differences <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(differences, 0);
    fs::remove_all(dir);
}

TEST(TextLayerToolDeathTest, AMissingPictureAnsweredYesEndsWithStatusOneAndNoBmp) {
    std::string pattern = (fs::path(testing::TempDir()) / "brevolandis-yes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path log = dir / "errors.log";
    std::ofstream(dir / "textlayer.txt", std::ios::binary) << "abc\n";

    // Without a picture the writer finds no image and ends through the key prompt.
    EXPECT_EXIT(
        {
            screen::ForgetRaisedErrors();
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
            RunToolAnsweringYes(dir, log);
        },
        ::testing::ExitedWithCode(1), "");

    std::ostringstream errors;
    errors << std::ifstream(log).rdbuf();
    EXPECT_EQ(errors.str().substr(0, 4), "258\n") << errors.str();
    EXPECT_FALSE(fs::exists(dir / "text_pic.bmp"));
    fs::remove_all(dir);
}

}  // namespace
