// The BMP writer on a 4000 x 3000 picture: encoding rows from the image memory,
// the plain per-pixel encoding it replaced, and the whole save (encode, write,
// rename) into the scratch folder.
#include "bench_support.h"

#include "image_output/bmp.h"
#include "image_output/bmp_encode.h"
#include "screen/testing.h"
#include "tests/bmp/encode_plain.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>

namespace {

ImageHandle Picture() {
    static const ImageHandle picture = [] {
        const ImageHandle image = NewImage(4000, 3000, Argb32Mode);
        screen::Image& pixels = *screen::FindImage(image);
        uint32_t seed = 1;
        for (uint32_t& p : pixels.argb) p = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
        SelectScreen(image);  // as in the program, a screen is selected when it saves
        return image;
    }();
    return picture;
}

void BM_EncodeBmp(benchmark::State& state) {
    const ImageHandle picture = Picture();
    for (auto _ : state) {
        const PixelView pixels = ViewPixels(picture);
        screen::ByteBuffer file(BmpFileSize(pixels));  // the buffer SaveBmp encodes into
        EncodeBmpInto(pixels, file.data());
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(state.iterations() * 4000 * 3000 * 3);
}
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMillisecond);

void BM_EncodeBmpPlain(benchmark::State& state) {
    const ImageHandle picture = Picture();
    for (auto _ : state) benchmark::DoNotOptimize(EncodeBmpPlain(picture));
    state.SetBytesProcessed(state.iterations() * 4000 * 3000 * 3);
}
BENCHMARK(BM_EncodeBmpPlain)->Unit(benchmark::kMillisecond);

void BM_SaveBmp(benchmark::State& state) {
    const ImageHandle picture = Picture();
    const std::string name = bench::ScratchFolder() + "/saved.bmp";
    for (auto _ : state) SaveBmp(picture, name);
    std::filesystem::remove(name);
}
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond);

}  // namespace
