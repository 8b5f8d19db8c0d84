// The canvas, sized from the walker frames, and the showcase's starting state.
#include "app/showcase.h"

#include "fonts/fonts.h"

int32_t FrameLastX, FrameLastY, CellHeight, CellWidth, CanvasCols, CanvasRows;

namespace {

constexpr std::array<int32_t, 9> StartingFrameCounters = {1, 12, 7, 9, 2, 16, 1, 1, 1};

constexpr bool CountersStartWithinTheirSets() {
    for (size_t k = 0; k < StartingFrameCounters.size(); k++)
        if (StartingFrameCounters[k] < 1 || StartingFrameCounters[k] > FrameSets[CounterSets[k]].count)
            return false;
    return true;
}
static_assert(CountersStartWithinTheirSets(), "a frame set was cut below a counter's starting frame");

}  // namespace

void CreateCanvas() {
    // A missing frame 1 raises "Invalid handle" here and yields 0; the sizes
    // are stored all the same.
    FrameLastX = ImageWidth(WalkerFramesA[1]) - 1;
    FrameLastY = ImageHeight(WalkerFramesA[1]) - 1;
    CellHeight = 16;
    CellWidth = 8;
    // Three walkers side by side plus 34 cells, two walkers one above the other.
    CanvasCols = ((FrameLastX + 1) * 3) / CellWidth + 1;
    CanvasRows = ((FrameLastY + 1) * 2) / CellHeight + 1;
    CanvasCols = CanvasCols + 34;
    Canvas = NewImage(CanvasCols * CellWidth, CanvasRows * CellHeight, 32);
}

std::string StartTitle() {
    // The canvas size in cells of the 8x32 fonts.
    std::string width = StrFloat(static_cast<double>(CanvasCols * CellWidth) * 0.125);
    std::string height = LTrim(StrFloat(static_cast<double>(CanvasRows * CellHeight) * 0.03125));
    return std::string("Brevolandis - ") + "Canvas:" + width + "x" + height + "; Font: 8x32" +
           "; use 'B' to toggle benchmark/delayed mode";
}

void SetStartingValues() {
    DelayedMode = True;
    WalkerStep = 6;
    FrameCounters = StartingFrameCounters;
    WalkerStartX = -FrameLastX;
    WalkerEndX = FrameLastX * 3 + CanvasCols * CellWidth;
    SwatchTime = static_cast<float>(TimerSeconds(0.1));
    ShadeTime = static_cast<float>(TimerSeconds(0.1));
    TitleTime = static_cast<float>(TimerSeconds(0.1));
    ShadeChar = 177;
}

void SetUpCanvas() {
    CreateCanvas();
    // The window opens on the screen layer's own thread and may not exist yet;
    // when none can come, WindowExists ends the program itself.
    while (WindowExists() == False) {}
    SelectScreen(Canvas);
    PlaceWindow(102, 3);
    SetTitle(StartTitle());
    SetStartingValues();
}
