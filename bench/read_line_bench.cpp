// ReadLine on a file of one line of 200 MB, its time and the memory it adds at
// its peak, against the plain floor: the same bytes read into one buffer of
// their size.
#include "bench_support.h"

#include "screen/screen.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr size_t LineBytes = size_t{200} << 20;

std::string LinePath() { return bench::ScratchFolder() + "/long_line.txt"; }

bool LineReady() {
    static const bool ready = [] {
        if (bench::ScratchFolder().empty()) return false;
        std::ofstream out(LinePath(), std::ios::binary);
        const std::string block(1 << 20, 'L');
        for (size_t written = 0; written < LineBytes; written += block.size()) out << block;
        out << '\n';
        return static_cast<bool>(out);
    }();
    return ready;
}

// Resident memory in KiB: the peak since the last reset, or now.
long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return 0;
}

// Makes the peak start again from the memory in use now.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void ReportPeak(benchmark::State& state, long peakAdded) {
    state.counters["added_peak_MB"] = static_cast<double>(peakAdded) / 1024;
    state.counters["line_MB"] = static_cast<double>(LineBytes) / (1 << 20);
}

void BM_ReadLongLine(benchmark::State& state) {
    if (!LineReady()) {
        state.SkipWithError("cannot write the line");
        return;
    }
    long peakAdded = 0;
    for (auto _ : state) {
        OpenFile(LinePath(), FileMode::Binary, 1);
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        std::string line = ReadLine(1);
        peakAdded = std::max(peakAdded, StatusKiB("VmHWM:") - before);
        CloseFile(1);
        if (line.size() != LineBytes) state.SkipWithError("the line came back with the wrong length");
        benchmark::DoNotOptimize(line.data());
    }
    ReportPeak(state, peakAdded);
}
BENCHMARK(BM_ReadLongLine)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLongLineFloor(benchmark::State& state) {
    if (!LineReady()) {
        state.SkipWithError("cannot write the line");
        return;
    }
    long peakAdded = 0;
    for (auto _ : state) {
        const int fd = ::open(LinePath().c_str(), O_RDONLY | O_CLOEXEC);
        ResetPeak();
        const long before = StatusKiB("VmRSS:");
        // One mapping with huge pages asked for, as the line's memory gets.
        void* mapped = ::mmap(nullptr, LineBytes + 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            state.SkipWithError("out of memory");
            break;
        }
        char* bytes = static_cast<char*>(mapped);
        ::madvise(mapped, LineBytes + 1, MADV_HUGEPAGE);
        size_t got = 0;
        for (ssize_t n; got < LineBytes + 1 && (n = ::read(fd, bytes + got, LineBytes + 1 - got)) > 0;)
            got += static_cast<size_t>(n);
        peakAdded = std::max(peakAdded, StatusKiB("VmHWM:") - before);
        ::close(fd);
        if (got != LineBytes + 1) state.SkipWithError("short read");
        benchmark::DoNotOptimize(bytes);
        ::munmap(mapped, LineBytes + 1);
    }
    ReportPeak(state, peakAdded);
}
BENCHMARK(BM_ReadLongLineFloor)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
