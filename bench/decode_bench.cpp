// Picture decoding as LoadImage does it (libpng for PNG, libjpeg-turbo for
// JPEG, straight into the image) against the general decoder (stb_image) on
// the same 4000 x 3000 photo-like files, the file read included in both.
#include "bench_support.h"

#include "screen/testing.h"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t Width = 4000, Height = 3000;

std::string Path(const char* name) { return bench::ScratchFolder() + "/" + name; }

// The static lambda runs once per process. Both files are written from the same pixels, the JPEG
// at quality 90. An empty scratch folder name or a failed write makes every decode benchmark skip
// with an error.
bool FilesReady() {
    static const bool ready = [] {
        if (bench::ScratchFolder().empty()) return false;
        const std::vector<uint8_t> rgb = bench::PhotoLikeRgb(Width, Height);
        // The stride of Width x 3 bytes matches tightly packed RGB.
        return stbi_write_png(Path("decode.png").c_str(), Width, Height, 3, rgb.data(), Width * 3) != 0 &&
               stbi_write_jpg(Path("decode.jpg").c_str(), Width, Height, 3, rgb.data(), 90) != 0;
    }();
    return ready;
}

void BM_LoadImage(benchmark::State& state, const char* name) {
    if (!FilesReady()) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    for (auto _ : state) {
        const ImageHandle image = LoadImage(Path(name));
        // LoadImage gives -1 when a load fails.
        if (image == -1) {
            state.SkipWithError("the picture did not load");
            break;
        }
        // Freeing the image inside the loop keeps memory from growing across iterations.
        screen::FreeImage(image);
    }
}

void BM_GeneralDecoder(benchmark::State& state, const char* name) {
    if (!FilesReady()) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    for (auto _ : state) {
        // Reading the file inside the loop matches LoadImage, which reads the file itself.
        std::ifstream in(Path(name), std::ios::binary);
        const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        const screen::Decoded decoded = screen::DecodeGeneral(data.data(), data.size());
        if (decoded.status != screen::DecodeStatus::Decoded) {
            state.SkipWithError("the picture did not decode");
            break;
        }
        // DoNotOptimize keeps the decoded pixels, and so the decode, from being discarded.
        benchmark::DoNotOptimize(decoded.image->argb.data());
    }
}

// The names are the ones PrintSummary looks up, and UseRealTime measures wall-clock time.
BENCHMARK_CAPTURE(BM_LoadImage, Png, "decode.png")
    ->Name("BM_DecodePng")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GeneralDecoder, Png, "decode.png")
    ->Name("BM_DecodePngGeneral")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadImage, Jpeg, "decode.jpg")
    ->Name("BM_DecodeJpeg")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GeneralDecoder, Jpeg, "decode.jpg")
    ->Name("BM_DecodeJpegGeneral")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
