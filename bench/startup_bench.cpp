// Start-up: glyph-strip images, palette capture, the nineteen 8x16 fonts with
// their strips, the palette strip and the six 8x32 fonts with theirs.
#include "bench_support.h"

#include "app/program.h"
#include "fonts/fonts.h"
#include "fonts/glyph_data.h"
#include "screen/testing.h"

#include <benchmark/benchmark.h>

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
