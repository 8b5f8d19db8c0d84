// The command-line tool: usage lines, or the lines of "textlayer.txt" printed
// onto a picture that is then saved as a BMP file.
#include "app/program.h"

#include "image_output/bmp.h"

#include <cstdio>

namespace {

constexpr int32_t TextLayerLineCount = 100;

// TextLayerLines has indexes 1..100; any other index is reported by the screen
// layer as "Subscript out of range", like every other failure.
bool TextLayerIndexInRange(int32_t i, SrcLoc loc = SrcLoc::current()) {
    return CheckSubscript(i, 1, TextLayerLineCount, loc);
}

// The lines land on the current screen image; a terminal user sees them on
// standard output as well.
void PrintUsageLine(const std::string& line) {
    PrintText(line, true);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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
        if (TextLayerIndexInRange(i)) TextLayerLines[i] = line;
        if (TextLayerIndexInRange(i)) {
            const std::string& text = TextLayerLines[i];
            int32_t length = static_cast<int32_t>(text.size());
            PrintTextAt((PictureCols - length - 1) * 8, (PictureRows - i - 1) * 16, text);
        }
        i = i + 1;
    }
    SaveBmp(Picture, BasePath + "text_" + CommandLine());
    EndProgram();
}
