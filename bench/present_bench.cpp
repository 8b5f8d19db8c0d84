// The program thread's share of showing a frame: PresentFrame on a 1432 x 688
// 32-bit screen (the copy into the hand-over buffer and the hand-over), with
// the mailbox open as for a window but no display thread.
#include "screen/testing.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_PresentFrame(benchmark::State& state) {
    const ImageHandle screenImage = NewImage(1432, 688, Argb32Mode);
    SelectScreen(screenImage);
    screen::Image& image = *screen::FindImage(screenImage);
    for (size_t i = 0; i < image.argb.size(); ++i) image.argb[i] = 0xFF000000u | static_cast<uint32_t>(i);
    screen::OpenMailboxWithoutDisplay(true);
    for (auto _ : state) {
        // A new frame's worth of writes, as composing leaves them in the cache.
        image.argb[static_cast<size_t>(state.iterations()) % image.argb.size()] ^= 1;
        PresentFrame();
        benchmark::ClobberMemory();
    }
    screen::OpenMailboxWithoutDisplay(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
