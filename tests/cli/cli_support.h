// Runs the built executable from a copy in a temporary folder, and the picture
// helpers the end-to-end tests share: fixtures, a BMP reader and the expected
// text layer drawn with the built-in font.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

namespace fs = std::filesystem;

struct RunResult {
    bool exited = false;  // ended by exit (not by a signal)
    int status = -1;
    std::string out;
    std::string err;
};

struct RunOptions {
    // Largest file the program may write (RLIMIT_FSIZE); 0 for no limit.
    uint64_t fileSizeLimit = 0;
    // User and group id to run as (from root, so that permissions bind); -1 keeps ours.
    int runAs = -1;
    // An existing file or device as standard output instead of the captured one.
    std::string standardOutput;
    // Standard output a pipe whose reader has gone (SIGPIPE as by default).
    bool readerGone = false;
    // Standard descriptors (0, 1, 2) the program starts with closed.
    std::vector<int> closed;
    // A folder that a tmpfs of 16 KiB covers for the run alone (in a mount
    // namespace of its own, and a user namespace when we are not root). A run
    // that cannot have it ends with status SmallDiskUnavailable.
    fs::path smallDisk;
};
inline constexpr int SmallDiskUnavailable = 124;

// The built program's folder (the program, its frame files and sample) and the
// sources, as built; BREVOLANDIS_TEST_RUN_DIR and BREVOLANDIS_TEST_SOURCE_DIR
// name copies instead (scripts/test-unprivileged.sh runs the tests from one).
fs::path RunDir();
fs::path SourceDir();
fs::path ProgramPath();

// A temporary folder holding a copy of the executable; removed at the end.
class RunFolder {
public:
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& dir() const { return dir_; }
    fs::path operator/(const std::string& name) const { return dir_ / name; }
    // Runs the copy with DISPLAY unset, from a current directory outside the folder.
    RunResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
    // Names of the folder's entries, sorted.
    std::vector<std::string> Entries() const;

private:
    fs::path root_;  // holds dir_ and the captured output
    fs::path dir_;
};

void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

// A 32-bit picture, 0xAARRGGBB, rows top-down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }
    uint32_t& At(int x, int y) { return argb[static_cast<size_t>(y) * width + x]; }
};

// A deterministic pattern; with `alpha` the alpha byte varies too (0 and 255 included).
Pixels Pattern(int width, int height, bool alpha);
// A pattern of eight opaque colours, which a GIF holds without loss.
Pixels FewColours(int width, int height);

void WritePng(const fs::path& path, const Pixels& p, bool alpha);
void WriteBmp24(const fs::path& path, const Pixels& p);
void WriteJpeg(const fs::path& path, const Pixels& p);
// Through ImageMagick; fails the test when it cannot.
void WriteGif(const fs::path& path, const Pixels& p);
// Decodes a file as the program's image loading does.
Pixels Decode(const fs::path& path);

// Reads a 24-bit BMP as written by the program, checking every header field;
// the pixels come back opaque. Adds a test failure and gives an empty picture
// when the file is not such a BMP.
Pixels ReadBmp24(const fs::path& path);

// Draws `text` as the program's built-in font cells at (x, y): white glyph
// pixels on black, pixels outside the picture skipped.
void DrawCells(Pixels& p, int x, int y, const std::string& text);
// The picture after the text-layer tool has drawn `lines` onto it.
Pixels WithTextLayer(Pixels p, const std::vector<std::string>& lines);
// Alpha set to 255: what a 24-bit BMP can hold.
Pixels Opaque(Pixels p);

// Counts differing pixels and describes the first few.
std::string Differences(const Pixels& expected, const Pixels& actual);

}  // namespace cli
