// Start-up: glyph-strip images, palette capture, the nineteen 8x16 fonts with
// their strips, the palette strip and the six 8x32 fonts with theirs.
#include "bench_support.h"

#include "app/program.h"
#include "app/showcase.h"
#include "fonts/fonts.h"
#include "fonts/glyph_data.h"
#include "screen/testing.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <vector>

namespace bench {

void RunStartUp() { RunStartUpPhases(); }

void StartUpOnce() {
    static const bool done = [] {
        screen::SetDataText(GlyphData());
        RunStartUp();
        return true;
    }();
    (void)done;
}

}  // namespace bench

namespace {

void BM_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        // Fresh tables and the data read from its first item, as at a real start.
        state.PauseTiming();
        CapturedFont = {};
        Fonts8x16 = {};
        Fonts8x32 = {};
        PaletteRgb = {};
        screen::SetDataText(GlyphData());
        state.ResumeTiming();
        bench::RunStartUp();
        benchmark::ClobberMemory();
    }
}
// Images are never freed, so every iteration keeps its 27 new images (about
// 1 MiB): a fixed, small number of iterations.
BENCHMARK(BM_StartUp)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// The showcase's 116 animation frames as LoadAnimations loads them, decoded
// ahead by the screen layer's workers (BM_LoadFrames) or one by one on the
// program thread (BM_LoadFramesOneByOne); the images are freed after each run.
void LoadFrames(benchmark::State& state, bool ahead) {
    if (::chdir(BREVOLANDIS_RUN_DIR) != 0) {
        state.SkipWithError("cannot enter " BREVOLANDIS_RUN_DIR);
        return;
    }
    // The frame benchmark's tables are put back afterwards.
    FrameSequence* const tables[] = {&WalkerFramesA, &WalkerFramesB, &RobotSearchingFrames, &RobotPointingFrames,
                                     &RobotTypingFrames};
    std::vector<FrameSequence> kept;
    for (FrameSequence* frames : tables) kept.push_back(*frames);
    screen::SetPrefetch(ahead);
    for (auto _ : state) {
        LoadAnimations();
        state.PauseTiming();
        int64_t loaded = 0;
        for (FrameSequence* frames : tables)
            for (size_t i = 1; i < frames->size(); ++i)
                if ((*frames)[i] < -1) {
                    screen::FreeImage((*frames)[i]);
                    ++loaded;
                }
        if (loaded != 116) state.SkipWithError("frame files missing (build the frames target)");
        state.ResumeTiming();
    }
    screen::SetPrefetch(true);
    for (size_t n = 0; n < kept.size(); ++n) *tables[n] = kept[n];
}

void BM_LoadFrames(benchmark::State& state) { LoadFrames(state, true); }
void BM_LoadFramesOneByOne(benchmark::State& state) { LoadFrames(state, false); }
BENCHMARK(BM_LoadFrames)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFramesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
