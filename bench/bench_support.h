// Shared by the benchmarks: the program's start-up run in-process, and the
// medians that the summary at the end compares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Glyph data, glyph strips, palette capture and every font, as RunProgram
// does before it looks at the command line.
void RunStartUp();
// The same, once per process.
void StartUpOnce();

// A folder of its own under the system's temporary folder, made on first use.
const std::string& ScratchFolder();

// A photo-like picture (smooth gradients with a little noise), RGB bytes.
std::vector<uint8_t> PhotoLikeRgb(int32_t width, int32_t height);

}  // namespace bench
