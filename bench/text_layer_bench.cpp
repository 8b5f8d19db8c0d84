// The text-layer tool's work on a 4000 x 3000 picture with 100 lines (load the
// PNG, print the lines, save the BMP), and ImageMagick's plain conversion of
// the same picture to BMP.
#include "bench_support.h"

#include "app/program.h"
#include "image_output/bmp.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brevolandis-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return std::string();
        return pattern;
    }();
    return folder;
}

std::vector<uint8_t> PhotoLikeRgb(int32_t width, int32_t height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint64_t seed = 12345;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const int noise = static_cast<int>((seed >> 59) & 15) - 8;
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<uint8_t>(std::clamp(x * 200 / width + 30 + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 180 / height + 40 + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp((x + y) * 120 / (width + height) + 90 - noise, 0, 255));
        }
    return rgb;
}

}  // namespace bench

namespace {

constexpr int32_t PictureWidth = 4000, PictureHeight = 3000, LineCount = 100;

std::string PicturePath() { return bench::ScratchFolder() + "/picture.png"; }
std::string LinesPath() { return bench::ScratchFolder() + "/textlayer.txt"; }

std::vector<std::string> Lines() {
    static const char* const words[] = {"Brevolandis", "prints", "the", "text", "layer", "onto",  "a",   "picture",
                                        "and",         "saves",  "it",  "as",   "BMP",   "file,", "line"};
    std::vector<std::string> lines;
    for (int32_t i = 1; i <= LineCount; i++) {
        std::string line = "Line " + std::to_string(i) + ":";
        for (int32_t w = 0; w < 4 + i % 9; w++) line += std::string(" ") + words[(i * 7 + w * 3) % 15];
        lines.push_back(line);
    }
    return lines;
}

// A photo-like picture (smooth gradients with a little noise, no alpha) and
// its 100 lines, written once per process.
bool InputsReady() {
    static const bool ready = [] {
        if (bench::ScratchFolder().empty()) return false;
        const std::vector<uint8_t> rgb = bench::PhotoLikeRgb(PictureWidth, PictureHeight);
        if (!stbi_write_png(PicturePath().c_str(), PictureWidth, PictureHeight, 3, rgb.data(), PictureWidth * 3))
            return false;
        std::ofstream out(LinesPath(), std::ios::binary);
        for (const std::string& line : Lines()) out << line << '\n';
        return static_cast<bool>(out);
    }();
    return ready;
}

// The steps of RunTextLayerTool, which itself ends the program: the picture
// as the screen, each line of "textlayer.txt" right-aligned and stacked
// upward from the second-last text row, then SaveBmp.
void RunTextLayer(const std::string& folder) {
    Picture = LoadImage(folder + "picture.png");
    SelectScreen(Picture);
    OpenFile(folder + "textlayer.txt", FileMode::Binary, 1);
    PictureRows = ImageHeight() / 16;
    PictureCols = ImageWidth() / 8;
    int32_t i = 1;
    while (!AtEndOfFile(1)) {
        const std::string line = ReadLine(1);
        if (i <= LineCount)
            PrintTextAt((PictureCols - static_cast<int32_t>(line.size()) - 1) * 8, (PictureRows - i - 1) * 16,
                        line);
        i = i + 1;
    }
    CloseFile(1);
    SaveBmp(Picture, folder + "text_picture.png");
}

void BM_TextLayerTool(benchmark::State& state) {
    if (!InputsReady()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    bench::StartUpOnce();
    const std::string folder = bench::ScratchFolder() + "/";
    for (auto _ : state) RunTextLayer(folder);
    if (std::filesystem::file_size(folder + "text_picture.png.bmp") !=
        54 + static_cast<uintmax_t>(PictureWidth) * 3 * PictureHeight)
        state.SkipWithError("the BMP file has the wrong size");
}
// Each run loads a picture of 48 MB that is never freed: a few iterations only.
BENCHMARK(BM_TextLayerTool)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick's plain conversion of the same picture to a 24-bit BMP (it draws
// no text: its text needs a font, which a fresh machine does not have).
std::vector<std::string> ConvertArguments() {
    return {"convert",
            PicturePath(),
            "-alpha",
            "off",
            "-type",
            "TrueColor",
            "BMP3:" + bench::ScratchFolder() + "/convert.bmp"};
}

bool RunConvert(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // ImageMagick's own convert, not another of that name earlier in PATH.
    const char* program = ::access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ImageMagickConversion(benchmark::State& state) {
    if (!InputsReady()) {
        state.SkipWithError("cannot write the picture");
        return;
    }
    const std::vector<std::string> args = ConvertArguments();
    for (auto _ : state) {
        if (!RunConvert(args)) {
            state.SkipWithError("ImageMagick's convert did not run");
            break;
        }
    }
}
BENCHMARK(BM_ImageMagickConversion)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
