// One showcase frame composed headless on the real 1432 x 688 canvas, and the
// same frame's bytes written by plain memset and memcpy as the machine's floor.
#include "bench_support.h"

#include "app/showcase.h"
#include "fonts/fonts.h"
#include "screen/testing.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Start-up, the generated frame files from the bin folder and the canvas with
// its starting values, once per process. False (with a reason) when the frame
// files are not all there.
bool ShowcaseReady(std::string& why) {
    static std::string problem;
    static const bool ready = [] {
        bench::StartUpOnce();
        if (::chdir(BREVOLANDIS_RUN_DIR) != 0) {
            problem = "cannot enter " BREVOLANDIS_RUN_DIR;
            return false;
        }
        LoadAnimations();
        for (const FrameSequence* seq :
             {&WalkerFramesA, &WalkerFramesB, &RobotSearchingFrames, &RobotPointingFrames, &RobotTypingFrames})
            for (size_t i = 1; i < seq->size(); ++i)
                if ((*seq)[i] == -1) {
                    problem = "frame files missing in " BREVOLANDIS_RUN_DIR " (build the frames target)";
                    return false;
                }
        CreateCanvas();
        if (ImageWidth(Canvas) != 1432 || ImageHeight(Canvas) != 688) {
            problem = "walker frames are not 384 x 336";
            return false;
        }
        SelectScreen(Canvas);
        SetStartingValues();
        WalkerX = WalkerStartX;
        return true;
    }();
    why = problem;
    return ready;
}

// What RunPass does between two frames, without the key, the presentation and
// the pass end: the walkers move on and a new pass starts after the last frame.
void NextWalkerX() {
    WalkerX = WalkerX + 1;
    if (WalkerX > WalkerEndX) WalkerX = WalkerStartX;
}

void BM_ShowcaseFrame(benchmark::State& state) {
    std::string why;
    if (!ShowcaseReady(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        DrawFrame();
        NextWalkerX();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowcaseFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the bytes that one frame puts on the canvas, written with plain
// memset and memcpy and no pixel logic at all. "The same frame's bytes" are
// every rectangle that a drawing step covers, each written once as whole rows:
//   - the shade background: the whole canvas (one memset of 1432 x 688 pixels);
//   - the palette chart: 256 columns x 9 cells of 8 x 16, the swatch 19 x 30
//     cells of 8 x 16, the ticker's visible 1432 x 16 row: row copies from a
//     glyph source, since a text cell is a copy of a glyph in two colours;
//   - the two 1024 x 16 palette bands;
//   - the font showcase and the shade label: 1,184 cells of 8 x 32 from a
//     2048 x 32 strip (captions of 71 and 66 bytes, six 173-byte lines, 9 bytes);
//   - the six walkers and three robots: their frame images' pixels row by row
//     into the part of their target rectangle that lies on the canvas, at the
//     same positions and frame numbers as the real frames.
// Transparent pixels (walker backgrounds, the chart's alpha-0 cell
// backgrounds, fonts 22 to 24) count as written: the frame must look at each.
class Floor {
public:
    Floor()
        : width_(ImageWidth(Canvas)),
          height_(ImageHeight(Canvas)),
          canvas_(static_cast<size_t>(width_) * static_cast<size_t>(height_)),
          glyphs_(2048 * 32, 0xFF00FFBEu),
          ticker_(static_cast<size_t>(8 * (2 * CanvasCols + 135)) * 16, 0xFF5454FCu),
          walkerX_(WalkerStartX),
          counters_(FrameCounters) {}

    void Frame() {
        std::memset(canvas_.data(), 0, canvas_.size() * sizeof(uint32_t));
        for (int32_t g = 0; g <= 1; g++)
            for (int32_t i = 0; i <= 127; i++)
                for (int32_t k = 0; k < 9; k++) Cell(i * 8, (10 * g + 1 + k) * 16, 16, 'C');
        for (int32_t r = 2; r <= 20; r++)
            for (int32_t c = 0; c < 30; c++) Cell((129 + c) * 8, (r - 1) * 16, 16, 'A');
        Copy(0, 96, 1024, 16, glyphs_.data(), 2048);
        Copy(0, 256, 1024, 16, glyphs_.data() + 1024, 2048);
        TextRow(16, 71);
        for (int32_t r = 17; r <= 19; r++) TextRow(r, 173);
        TextRow(11, 66);
        for (int32_t r = 12; r <= 14; r++) TextRow(r, 173);
        tickerOffset_ = (tickerOffset_ + 1) % 2513;
        Copy(0, height_ - 16, width_, 16, ticker_.data() + tickerOffset_, 8 * (2 * CanvasCols + 135));
        Walkers();
        for (int32_t k = 0; k < 9; k++) Cell((161 + k) * 8, 0, 32, 'A');
        benchmark::DoNotOptimize(canvas_.data());
        benchmark::ClobberMemory();
    }

private:
    // Rows of a w x h source (stride in pixels) into the canvas at (x, y), the
    // part off the canvas cut away.
    void Copy(int64_t x, int64_t y, int64_t w, int64_t h, const uint32_t* source, int64_t stride) {
        const int64_t c1 = std::max<int64_t>(0, -x), c2 = std::min<int64_t>(w, width_ - x);
        const int64_t r1 = std::max<int64_t>(0, -y), r2 = std::min<int64_t>(h, height_ - y);
        if (c1 >= c2) return;
        for (int64_t r = r1; r < r2; ++r)
            std::memcpy(canvas_.data() + (y + r) * width_ + x + c1, source + r * stride + c1,
                        static_cast<size_t>(c2 - c1) * sizeof(uint32_t));
    }
    void Cell(int64_t x, int64_t y, int64_t h, uint8_t code) { Copy(x, y, 8, h, glyphs_.data() + code * 8, 2048); }
    void TextRow(int32_t row, int32_t length) {
        for (int32_t i = 0; i < length; i++) Cell(i * 8, row * 32, 32, static_cast<uint8_t>('a' + i % 26));
    }
    void Sprite(int64_t x, int64_t y, ImageHandle frame) {
        const screen::Image& image = *screen::FindImage(frame);
        Copy(x, y, image.width, image.height, image.argb.data(), image.width);
    }
    void Walkers() {
        const int32_t f = FrameLastX, h = FrameLastY + 1;
        const auto a = [&](int k) { return WalkerFramesA[static_cast<size_t>(counters_[static_cast<size_t>(k)])]; };
        const auto b = [&](int k) { return WalkerFramesB[static_cast<size_t>(counters_[static_cast<size_t>(k)])]; };
        Sprite(walkerX_ - f, 0, a(0));
        Sprite(walkerX_ - 2 * f, 0, a(1));
        Sprite(walkerX_ - 3 * f, 0, a(2));
        Sprite(walkerX_, h, b(3));
        Sprite(walkerX_ - f, h, b(4));
        Sprite(walkerX_ - 2 * f, h, b(5));
        for (int k = 0; k < 6; k++) counters_[static_cast<size_t>(k)] = counters_[static_cast<size_t>(k)] % 19 + 1;
        Sprite(0, 0, RobotSearchingFrames[static_cast<size_t>(counters_[6])]);
        Sprite(960, 0, RobotPointingFrames[static_cast<size_t>(counters_[7])]);
        Sprite(480, 0, RobotTypingFrames[static_cast<size_t>(counters_[8])]);
        counters_[6] = counters_[6] % 31 + 1;
        counters_[7] = counters_[7] % 21 + 1;
        counters_[8] = counters_[8] % 26 + 1;
        walkerX_ += 7;
        if (walkerX_ > WalkerEndX) walkerX_ = WalkerStartX;
    }

    int64_t width_, height_;
    std::vector<uint32_t> canvas_, glyphs_, ticker_;
    int32_t walkerX_;
    int32_t tickerOffset_ = 0;
    std::array<int32_t, 9> counters_;
};

void BM_MemoryFloor(benchmark::State& state) {
    std::string why;
    if (!ShowcaseReady(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Floor floor;
    for (auto _ : state) floor.Frame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MemoryFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// An 8 x 8 copy inside a 4000 x 3000 image, overlapping its source by a few
// pixels, against the same copy from another image of that size: the cost of a
// copy within one image follows the rectangle, not the image.
void PutImageBench(benchmark::State& state, bool within) {
    // Images are never freed: made once per process.
    static const std::array<ImageHandle, 2> images = [] {
        std::array<ImageHandle, 2> made{};
        for (ImageHandle& handle : made) {
            handle = NewImage(4000, 3000, Argb32Mode);
            std::vector<uint32_t>& pixels = screen::FindImage(handle)->argb;
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
        }
        return made;
    }();
    const ImageHandle big = images[0], other = within ? big : images[1];
    for (auto _ : state) {
        PutImage({1003, 1502, 1010, 1509}, other, big, {1000, 1500, 1007, 1507});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_PutImageWithin(benchmark::State& state) { PutImageBench(state, true); }
void BM_PutImageBetween(benchmark::State& state) { PutImageBench(state, false); }
BENCHMARK(BM_PutImageWithin)->UseRealTime();
BENCHMARK(BM_PutImageBetween)->UseRealTime();

}  // namespace
