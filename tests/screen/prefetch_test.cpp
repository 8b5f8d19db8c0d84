// Decoding ahead: what LoadImage gives with it is what it gives without it,
// for the real frame files, for files changed after they were decoded ahead
// and for files that fail. WaitForPrefetchIdle lets the workers finish first,
// so the hand-over path is taken every time, not only when they win the race.
#include "support.h"

#include "app/frame_sets.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

// A w x 1 PNG whose pixels all have the colour `seed` (alpha 255).
std::string Png(int width, unsigned char seed) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width; ++i) rgba.insert(rgba.end(), {seed, static_cast<unsigned char>(seed + i), 7, 255});
    std::string out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
        },
        &out, width, 1, 4, rgba.data(), width * 4);
    return out;
}

// The image a handle names, as comparable values; {} for -1.
struct Loaded {
    bool ok = false;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t foreground = 0, background = 0;
    bool operator==(const Loaded&) const = default;
};

Loaded Look(ImageHandle handle) {
    const screen::Image* image = screen::FindImage(handle);
    if (handle == -1 || image == nullptr) return {};
    return {true, image->width, image->height, image->argb, image->foreground, image->background};
}

// One LoadImage as the program sees it: the image, the errors raised and what
// went to stderr.
struct Outcome {
    Loaded image;
    std::string stderrText;
    bool operator==(const Outcome&) const = default;
};

class Prefetch : public FolderTest {
protected:
    void SetUp() override {
        FolderTest::SetUp();
        screen::SetPrefetch(true);
    }
    void TearDown() override {
        screen::SetPrefetch(true);
        FolderTest::TearDown();
    }
    // Loads the names in order, letting the workers finish after each load when `wait`.
    std::vector<Outcome> LoadAll(const std::vector<std::string>& names, bool wait) {
        std::vector<Outcome> out;
        for (const std::string& name : names) {
            testing::internal::CaptureStderr();
            const ImageHandle handle = LoadImage(name, 32);
            Outcome o{Look(handle), testing::internal::GetCapturedStderr()};
            out.push_back(o);
            if (wait) screen::WaitForPrefetchIdle();
        }
        return out;
    }
};

TEST_F(Prefetch, RealFramesAreTheImagesOfAPlainLoad) {
    std::vector<std::string> names;
    for (const FrameSet& set : FrameSets)
        for (int i = 1; i <= set.count; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", i);
            names.push_back(std::string(BREVOLANDIS_RUN_DIR) + "/" + set.prefix + number + set.extension);
        }
    screen::SetPrefetch(false);
    const std::vector<Outcome> plain = LoadAll(names, false);
    for (const Outcome& o : plain) ASSERT_TRUE(o.image.ok);
    screen::SetPrefetch(true);
    // Racing the workers, as the program does.
    EXPECT_EQ(LoadAll(names, false), plain);
    // Every file after a set's first one handed over (the sets are loaded in
    // order since the run before).
    const size_t before = screen::PrefetchHandOvers();
    EXPECT_EQ(LoadAll(names, true), plain);
    EXPECT_EQ(screen::PrefetchHandOvers() - before, names.size() - FrameSets.size());
    EXPECT_EQ(TakeErrors(), std::vector<int32_t>{});
}

TEST_F(Prefetch, AFileChangedAfterItWasDecodedAheadIsDecodedAgain) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        std::string expected;  // the bytes the load must show; "" for -1
    };
    const std::string fresh = Png(5, 90);
    // Another picture with as many bytes as the original Png(4, 10).
    std::string sameSize;
    for (int seed = 11; seed < 256 && sameSize.empty(); ++seed)
        if (Png(4, static_cast<unsigned char>(seed)).size() == Png(4, 10).size())
            sameSize = Png(4, static_cast<unsigned char>(seed));
    ASSERT_NE(sameSize, "");
    const std::vector<Case> cases = {
        {"rewritten in place", [&](const std::string& p) { std::ofstream(p, std::ios::binary) << fresh; }, fresh},
        {"replaced by a rename",
         [&](const std::string& p) {
             std::ofstream(p + ".new", std::ios::binary) << fresh;
             std::filesystem::rename(p + ".new", p);
         },
         fresh},
        {"rewritten with as many bytes, its time set back",
         [&](const std::string& p) {
             struct stat st {};
             ASSERT_EQ(stat(p.c_str(), &st), 0);
             std::fstream(p, std::ios::binary | std::ios::in | std::ios::out) << sameSize;
             timespec times[2] = {st.st_atim, st.st_mtim};
             times[1].tv_sec -= 10;
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         },
         sameSize},
        {"removed", [](const std::string& p) { std::filesystem::remove(p); }, ""},
        {"replaced by a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         },
         ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = Path("set" + std::to_string(n++) + "_");
        for (int i = 1; i <= 4; ++i)
            std::ofstream(stem + std::to_string(i) + ".png", std::ios::binary) << Png(4, 10);
        Write("expected.png", c.expected);
        screen::SetPrefetch(false);
        const Loaded expected = c.expected.empty() ? Loaded{} : Look(LoadImage(Path("expected.png"), 32));
        const Loaded unchanged = Look(LoadImage(stem + "4.png", 32));
        screen::SetPrefetch(true);

        // Two in a row: the files after them are decoded ahead.
        ASSERT_TRUE(Look(LoadImage(stem + "1.png", 32)).ok);
        ASSERT_TRUE(Look(LoadImage(stem + "2.png", 32)).ok);
        screen::WaitForPrefetchIdle();
        c.change(stem + "3.png");
        const size_t before = screen::PrefetchHandOvers();
        EXPECT_EQ(Look(LoadImage(stem + "3.png", 32)), expected);
        EXPECT_EQ(screen::PrefetchHandOvers(), before);
        // The unchanged file after it is handed over.
        screen::WaitForPrefetchIdle();
        EXPECT_EQ(Look(LoadImage(stem + "4.png", 32)), unchanged);
        EXPECT_EQ(screen::PrefetchHandOvers(), before + 1);
    }
    EXPECT_EQ(TakeErrors(), std::vector<int32_t>{});
}

// A program that loads one numbered picture (the text-layer tool's
// "photo1.png") decodes none of its neighbours.
TEST_F(Prefetch, ASingleNumberedPictureDecodesNothingAhead) {
    for (int i = 1; i <= 3; ++i) Write("photo" + std::to_string(i) + ".png", Png(4, 10));
    const size_t before = screen::PrefetchHandOvers();
    ASSERT_TRUE(Look(LoadImage(Path("photo1.png"), 32)).ok);
    screen::WaitForPrefetchIdle();
    ASSERT_TRUE(Look(LoadImage(Path("photo2.png"), 32)).ok);
    EXPECT_EQ(screen::PrefetchHandOvers(), before);
    // The second in a row starts it.
    screen::WaitForPrefetchIdle();
    ASSERT_TRUE(Look(LoadImage(Path("photo3.png"), 32)).ok);
    EXPECT_EQ(screen::PrefetchHandOvers(), before + 1);
}

TEST_F(Prefetch, FailuresGiveTheSameResultsAndReportsInTheSameOrder) {
    const std::string good = Png(3, 50);
    const std::string tooLarge = std::string("GIF89a\0\x40\0\x40\0\0\0", 13);  // 16384 x 16384
    Write("f_01.png", good);
    // f_02.png missing
    Write("f_03.png", good.substr(0, good.size() / 2));
    Write("f_04.png", tooLarge);
    Write("f_05.png", "");
    std::filesystem::create_directory(Path("f_06.png"));
    Write("f_07.png", std::string("GIF89a\x02\0\x01\0", 10) + " not a picture after its header");
    Write("f_08.png", Png(2, 60));
    std::vector<std::string> names;
    for (int i = 1; i <= 8; ++i) names.push_back(Path("f_0" + std::to_string(i) + ".png"));

    screen::SetPrefetch(false);
    const std::vector<Outcome> plain = LoadAll(names, false);
    const std::vector<int32_t> plainErrors = TakeErrors();
    ASSERT_TRUE(plain[0].image.ok && plain[7].image.ok);
    ASSERT_NE(plain[3].stderrText, "");  // the too-large picture is reported
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(plain[i].image.ok) << names[i];
    for (bool wait : {true, false}) {
        SCOPED_TRACE(wait ? "workers finished first" : "racing the workers");
        screen::SetPrefetch(true);
        EXPECT_EQ(LoadAll(names, wait), plain);
        EXPECT_EQ(TakeErrors(), plainErrors);
    }
}

}  // namespace
