// The command-line tool: usage lines, or the lines of "textlayer.txt" printed
// onto a picture that is then saved as a BMP file.
#include "app/program.h"

#include "image_output/bmp.h"

#include <cstdio>
#include <utility>

namespace {

constexpr int32_t TextLayerLineCount = 100;

// TextLayerLines has indexes 1..100; any other index is reported by the screen
// layer as "Subscript out of range", like every other failure.
bool TextLayerIndexInRange(int32_t i, SrcLoc loc = SrcLoc::current()) {
    return CheckSubscript(i, 1, TextLayerLineCount, loc);
}

// The lines land on the current screen image; a terminal user sees them on
// standard output as well (a standard output that does not take them makes
// the run end with status 1).
void PrintUsageLine(const std::string& line) {
    PrintText(line, true);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Draws one line right-aligned in text row `row` (from 0). The position is
// worked out in 64 bits, as a line may be longer than 32-bit pixel columns
// can count; the cells left of the picture are dropped before drawing.
void DrawRightAligned(const std::string& text, int32_t row) {
    int64_t x = (static_cast<int64_t>(PictureCols) - static_cast<int64_t>(text.size()) - 1) * 8;
    const int32_t y = row * 16;
    if (x >= 0) {
        PrintTextAt(static_cast<int32_t>(x), y, text);
        return;
    }
    const auto hidden = static_cast<size_t>(-x / 8);  // x is a multiple of 8
    if (hidden < text.size()) PrintTextAt(0, y, text.substr(hidden));
}

}  // namespace

void RunTextLayerTool() {
    if (UCase(Left(CommandLine(), 2)) == "-H" || UCase(Left(CommandLine(), 2)) == "/H" ||
        Left(CommandLine(), 2) == "/?") {
        PrintUsageLine("Example: ./brevolandis somepicture.png");
        PrintUsageLine("Note1: It uses 'textlayer.txt' and prints it onto picture at bottom left");
        EndProgram();
    }

    // Plain concatenation: the picture is always looked for inside BasePath.
    Picture = LoadImage(BasePath + CommandLine());
    SelectScreen(Picture);
    TextLayerLines.assign(TextLayerLineCount + 1, std::string());
    OpenFile(BasePath + "textlayer.txt", FileMode::Binary, 1);
    int32_t i = 1;
    PictureRows = ImageHeight() / 16;
    PictureCols = ImageWidth() / 8;
    while (!AtEndOfFile(1)) {
        std::string line = ReadLine(1);
        if (TextLayerIndexInRange(i)) TextLayerLines[i] = std::move(line);
        if (TextLayerIndexInRange(i)) {
            DrawRightAligned(TextLayerLines[i], PictureRows - i - 1);
            // Nothing reads a line once it is drawn: one long line at a time in memory.
            std::string().swap(TextLayerLines[i]);
        }
        i = i + 1;
    }
    SaveBmp(Picture, BasePath + "text_" + CommandLine());
    EndProgram();
}
