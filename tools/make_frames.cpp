// Writes the showcase's animation frame files into a folder:
//   make_frames FOLDER [--sheets SHEET_FOLDER]
// With --sheets it also writes one contact sheet per frame set.
#include "frames_art.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string folder, sheets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sheets" && i + 1 < argc) sheets = argv[++i];
        else if (folder.empty() && arg.rfind("--", 0) != 0) folder = arg;
        else {
            std::fprintf(stderr, "make_frames: unexpected argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: make_frames FOLDER [--sheets SHEET_FOLDER]\n");
        return 2;
    }
    if (!frames::WriteAllFrames(folder, sheets)) {
        std::fprintf(stderr, "make_frames: could not write the frames into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
