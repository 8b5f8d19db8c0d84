// Shared by the benchmarks: the program's start-up run in-process, and the
// medians that the summary at the end compares.
#pragma once

#include <string>

namespace bench {

// Glyph data, glyph strips, palette capture and every font, as RunProgram
// does before it looks at the command line.
void RunStartUp();
// The same, once per process.
void StartUpOnce();

// A folder of its own under the system's temporary folder, made on first use.
const std::string& ScratchFolder();

}  // namespace bench
