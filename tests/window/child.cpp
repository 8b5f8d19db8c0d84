// The scenarios the test binary runs as a child program under ScreenMain. Each
// reports what it did on standard output, one line at a time.
#include "tests/window/harness.h"

#include "screen/testing.h"

#include <cstdio>
#include <map>
#include <new>
#include <stdexcept>
#include <string>

namespace windowtest {
namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string Hex(const std::string& key) {
    std::string out;
    char part[4];
    for (unsigned char c : key) {
        std::snprintf(part, sizeof part, "%02x", c);
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

void WaitForWindow() {
    while (!WindowExists()) {}
}

// Fills a rectangle of a 32-bit image directly, as the program's thread may.
void Fill(ImageHandle handle, int x0, int y0, int x1, int y1, uint32_t colour) {
    screen::Image* image = screen::FindImage(handle);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) image->argb[static_cast<size_t>(y) * image->width + x] = colour;
}

ImageHandle RedGreenPicture() {
    const ImageHandle picture = NewImage(320, 200, Argb32Mode);
    SelectScreen(picture);
    Fill(picture, 0, 0, 160, 200, 0xFFFF0000);
    // Alpha 0: the window shows the colour all the same.
    Fill(picture, 160, 0, 320, 200, 0x0000FF00);
    return picture;
}

// Reports every key; "p" presents, "q" ends.
[[noreturn]] void EchoKeys() {
    for (;;) {
        const std::string key = ReadKey();
        if (key.empty()) {
            Delay(0.005);
            continue;
        }
        Say("key " + Hex(key));
        if (key == "p") {
            PresentFrame();
            Say("presented again");
        }
        if (key == "m") {
            PlaceWindow(300, 300);
            Say("placed");
        }
        if (key == "e" || key == "f") {
            screen::ProvokeXError(key == "f");
            Say("provoked");
        }
        if (key == "q") EndProgram();
    }
}

// Title set before the window exists, placement, frames shown only when presented.
void Frames() {
    SetTitle("window test: frames");
    const ImageHandle picture = RedGreenPicture();
    WaitForWindow();
    PlaceWindow(102, 3);
    PresentFrame();
    Say(std::string("framebuffer objects ") + (screen::FramebufferObjectsSupported() ? "yes" : "no"));
    Say("presented red-green");
    Fill(picture, 0, 0, 320, 200, 0xFF0000FF);
    Say("drew blue");
    EchoKeys();
}

void Keys() {
    SetTitle("window test: keys");
    RedGreenPicture();
    WaitForWindow();
    PlaceWindow(102, 3);
    PresentFrame();
    Say("ready");
    EchoKeys();
}

// A palette image, refreshed by itself while nothing has been presented: the
// window comes with the dialog of an error, and shows what is printed after.
void AutoRefresh() {
    const ImageHandle picture = NewImage(320, 200, PaletteMode);
    SelectScreen(picture);
    screen::Image* image = screen::FindImage(picture);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) image->indices[static_cast<size_t>(y) * 320 + x] = x < 160 ? 4 : 2;
    WaitForWindow();
    SetColors(14, 1);
    PrintText("Hello", false);
    Say("asking");
    Delay(-1);
    PrintText(" World", false);
    Say("printed");
    EchoKeys();
}

// The start-up strip drawn on and waited on, then the first frame: the
// window appears once, with that frame, where it was placed.
void StripStart() {
    SetTitle("window test: strip start");
    SelectScreen(NewImage(2048, 16, PaletteMode));
    PrintText("work surface", false);
    WaitForWindow();
    Say("waiting");
    std::getchar();  // until the test has looked for a window
    RedGreenPicture();
    PlaceWindow(102, 3);
    PresentFrame();
    Say("ready");
    EchoKeys();
}

// Red and green halves of `width` x `height` shown as the first frame.
void HalvesScenario(const char* title, int width, int height) {
    SetTitle(title);
    const ImageHandle picture = NewImage(width, height, Argb32Mode);
    SelectScreen(picture);
    Fill(picture, 0, 0, width / 2, height, 0xFFFF0000);
    Fill(picture, width / 2, 0, width, height, 0xFF00FF00);
    WaitForWindow();
    PlaceWindow(0, 0);
    PresentFrame();
    Say("ready");
}

// Wider than X's 16-bit sizes.
void Huge() {
    HalvesScenario("window test: huge", 65536, 64);
    EchoKeys();
}

// A camera's picture and an error over it.
void BigDialog() {
    HalvesScenario("window test: big dialog", 4000, 3000);
    PlaceWindow(300, 200);
    Say("asking");
    Delay(-1);
    Say("went on");
    EndProgram();
}

// White one-pixel strokes in every third column of black.
void Stripes() {
    SetTitle("window test: stripes");
    const ImageHandle picture = NewImage(320, 200, Argb32Mode);
    SelectScreen(picture);
    Fill(picture, 0, 0, 320, 200, 0xFF000000);
    for (int x = 0; x < 320; x += 3) Fill(picture, x, 0, x + 1, 200, 0xFFFFFFFF);
    WaitForWindow();
    PlaceWindow(102, 3);
    PresentFrame();
    Say("ready");
    EchoKeys();
}

void Dialog() {
    SetTitle("window test: dialog");
    RedGreenPicture();
    WaitForWindow();
    PlaceWindow(102, 3);
    PresentFrame();
    Say("asking");
    Delay(-1);
    Say("went on");
    SelectScreen(NewImage(2048, 16, PaletteMode));
    Delay(-2);
    Say("went on again");
    EndProgram();
}

void PressKey() {
    SetTitle("window test: press key");
    RedGreenPicture();
    WaitForWindow();
    PlaceWindow(102, 3);
    PresentFrame();
    Say("ending");
    EndAfterKeyPress();
}

void PressKeyHeadless() {
    RedGreenPicture();
    Say("ending");
    EndAfterKeyPress();
}

void ErrorHeadless() {
    Say("asking");
    Delay(-1);
    Say("went on");
    EndProgram();
}

void NeedsWindow() {
    Say("started");
    WaitForWindow();
    Say("window exists");
    EndProgram();
}

void CommandLineRoad() {
    Say("directory " + CurrentDirectory());
    Say("command line " + CommandLine());
    EndProgram();
}

// The window opens on a 2048 x 16 strip and then shows a 320 x 200 picture.
void Resize() {
    SetTitle("window test: resize");
    SelectScreen(NewImage(2048, 16, PaletteMode));
    WaitForWindow();
    RedGreenPicture();
    PresentFrame();
    Say("ready");
    EchoKeys();
}

// On a key, half a second of frames far faster than any screen shows them;
// the last one is blue, then the program waits without presenting again.
// Frames as fast as they come for half a second, then a blue one, then `then`:
// the window has to end on the blue one however the program goes on.
[[noreturn]] void BurstThen(void (*then)()) {
    SetTitle("window test: burst");
    const ImageHandle picture = RedGreenPicture();
    WaitForWindow();
    PlaceWindow(102, 3);
    PresentFrame();
    Say("ready");
    while (ReadKey().empty()) Delay(0.005);
    const double end = TimerSeconds(0.001) + 0.5;
    for (int i = 0; TimerSeconds(0.001) < end; ++i) {
        Fill(picture, 0, 0, 320, 200, i % 2 ? 0xFFFF0000 : 0xFF00FF00);
        PresentFrame();
    }
    Fill(picture, 0, 0, 320, 200, 0xFF0000FF);
    PresentFrame();
    Say("presented blue last");
    then();
    EchoKeys();
}

void Burst() {
    BurstThen([] {});
}
// A pause the test ends by closing the window.
void BurstThenDelay() {
    BurstThen([] { Delay(60); });
}
void BurstThenKeyWait() {
    BurstThen([] { EndAfterKeyPress(); });
}

void ThrowsOutOfMemory() {
    Say("started");
    throw std::bad_alloc();
}

void ThrowsError() {
    Say("started");
    throw std::runtime_error("disk on fire");
}

void ThrowsSomethingElse() {
    Say("started");
    throw 42;
}

const std::map<std::string, void (*)()> Scenarios = {
    {"frames", Frames},
    {"keys", Keys},
    {"auto-refresh", AutoRefresh},
    {"dialog", Dialog},
    {"press-key", PressKey},
    {"press-key-headless", PressKeyHeadless},
    {"needs-window", NeedsWindow},
    {"error-headless", ErrorHeadless},
    {"command-line", CommandLineRoad},
    {"resize", Resize},
    {"burst", Burst},
    {"burst-then-delay", BurstThenDelay},
    {"burst-then-key-wait", BurstThenKeyWait},
    {"strip-start", StripStart},
    {"huge", Huge},
    {"big-dialog", BigDialog},
    {"stripes", Stripes},
    {"throws-out-of-memory", ThrowsOutOfMemory},
    {"throws-error", ThrowsError},
    {"throws-something-else", ThrowsSomethingElse},
};

}  // namespace

int RunChild(int argc, char** argv) {
    const auto found = Scenarios.find(argv[2]);
    if (found == Scenarios.end()) {
        std::fprintf(stderr, "no scenario %s\n", argv[2]);
        return 2;
    }
    return ScreenMain(argc, argv, found->second, "");
}

}  // namespace windowtest
