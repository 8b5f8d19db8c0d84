// The program thread's share of showing a frame: PresentFrame on a 1432 x 688
// 32-bit screen (the copy into the hand-over buffer and the hand-over), with
// the mailbox open as for a window and a stand-in for the display thread that
// takes a picture every 1/60 s. "copies/s" counts the screens copied.
#include "screen/testing.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

void BM_PresentFrame(benchmark::State& state) {
    const ImageHandle screenImage = NewImage(1432, 688, Argb32Mode);
    SelectScreen(screenImage);
    screen::Image& image = *screen::FindImage(screenImage);
    for (size_t i = 0; i < image.argb.size(); ++i) image.argb[i] = 0xFF000000u | static_cast<uint32_t>(i);
    screen::OpenMailboxWithoutDisplay(true);
    std::atomic<bool> done{false};
    std::thread display([&done] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
            std::lock_guard lock(screen::mailbox.mutex);
            screen::mailbox.pendingFresh = false;
        }
    });
    uint64_t before;
    {
        std::lock_guard lock(screen::mailbox.mutex);
        before = screen::mailbox.picturesHanded;
    }
    for (auto _ : state) {
        // A new frame's worth of writes, as composing leaves them in the cache.
        image.argb[static_cast<size_t>(state.iterations()) % image.argb.size()] ^= 1;
        PresentFrame();
        benchmark::ClobberMemory();
    }
    done = true;
    display.join();
    uint64_t after;
    {
        std::lock_guard lock(screen::mailbox.mutex);
        after = screen::mailbox.picturesHanded;
    }
    state.counters["copies/s"] =
        benchmark::Counter(static_cast<double>(after - before), benchmark::Counter::kIsRate);
    screen::OpenMailboxWithoutDisplay(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
