// Runs the benchmarks, then compares the medians of this run: the frame with
// its memory floor, the frame rate, the start-up and the text-layer tool
// against ImageMagick.
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Keeps the median real time of each benchmark in seconds (the single run's
// time when there are no repetitions), and reports as the console does.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    MedianReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    // The map is keyed by function name. A median aggregate replaces any iteration time for that
    // name and is never replaced by one afterwards.
    std::map<std::string, double> medians;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Errored runs, such as those ended with SkipWithError, are left out, so the summary
            // drops their lines.
            if (run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            // The adjusted time is in the run's own unit; dividing by the unit's multiplier gives
            // seconds. For example, 2.5 in milliseconds divided by 1e3 gives 0.0025.
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = seconds;
                median_seen_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !median_seen_[name]) {
                medians[name] = seconds;
            }
        }
        // The runs are forwarded so the console output is unchanged.
        ConsoleReporter::ReportRuns(runs);
    }

private:
    // operator[] inserts false for names it has not seen yet.
    std::map<std::string, bool> median_seen_;
};

// Returns null for a benchmark that was filtered out, skipped or errored; PrintSummary prints only
// the lines whose values are all present.
const double* Find(const MedianReporter& r, const char* name) {
    const auto it = r.medians.find(name);
    return it == r.medians.end() ? nullptr : &it->second;
}

void PrintSummary(const MedianReporter& r) {
    const double* frame = Find(r, "BM_ShowcaseFrame");
    const double* floor = Find(r, "BM_MemoryFloor");
    const double* startUp = Find(r, "BM_StartUp");
    const double* tool = Find(r, "BM_TextLayerTool");
    const double* magick = Find(r, "BM_ImageMagickConversion");
    const double* present = Find(r, "BM_PresentFrame");
    std::printf("\nSummary (medians of this run)\n");
    // The frame rate is the reciprocal of the frame time: 2 ms gives 500 frames per second.
    if (frame)
        std::printf("  showcase frame:        %8.3f ms = %6.0f frames per second (target at least 400)\n",
                    *frame * 1e3, 1 / *frame);
    if (floor) std::printf("  memory floor:          %8.3f ms\n", *floor * 1e3);
    if (frame && floor)
        std::printf("  frame / floor:         %8.2f (one process; bash scripts/bench-pairs.sh alternates them)\n",
                    *frame / *floor);
    if (present) std::printf("  present frame:         %8.3f ms (target at most 0.25 ms)\n", *present * 1e3);
    if (present && frame) std::printf("  present / frame:       %8.2f (target at most 0.25)\n", *present / *frame);
    if (startUp) std::printf("  start-up:              %8.3f ms (target under 20 ms)\n", *startUp * 1e3);
    if (tool) std::printf("  text-layer tool:       %8.1f ms\n", *tool * 1e3);
    if (magick) std::printf("  ImageMagick convert (plain conversion to BMP): %8.1f ms\n", *magick * 1e3);
    if (tool && magick) std::printf("  tool / ImageMagick:    %8.2f (target at most 0.75)\n", *tool / *magick);
    // This pairs BM_DecodePng with BM_DecodePngGeneral, and likewise for JPEG, under the names set
    // in decode_bench.cpp.
    for (const char* format : {"Png", "Jpeg"}) {
        const double* fast = Find(r, (std::string("BM_Decode") + format).c_str());
        const double* general = Find(r, (std::string("BM_Decode") + format + "General").c_str());
        if (fast && general)
            std::printf("  %-4s decode:           %8.1f ms, general decoder %8.1f ms: %.2f of it\n", format,
                        *fast * 1e3, *general * 1e3, *fast / *general);
    }
    const double* line = Find(r, "BM_ReadLongLine");
    const double* lineFloor = Find(r, "BM_ReadLongLineFloor");
    if (line && lineFloor)
        std::printf("  ReadLine of 200 MB:    %8.1f ms, plain read %8.1f ms: %.2f of it\n", *line * 1e3,
                    *lineFloor * 1e3, *line / *lineFloor);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Unrecognized flags end the run with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintSummary(reporter);
    if (!bench::ScratchFolder().empty()) {
        // The error_code overload keeps a failed removal from throwing; the failure is ignored.
        std::error_code error;
        std::filesystem::remove_all(bench::ScratchFolder(), error);
    }
    return 0;
}
