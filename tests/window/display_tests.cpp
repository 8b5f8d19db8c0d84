// The window on a private Xvfb server, and the layer without any display.
#include "tests/window/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace windowtest;

// Black is also what the server shows where no window lies; the tests check one pixel past each
// window edge against it to prove the picture ends exactly there.
constexpr Rgb Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, Black{0, 0, 0}, White{255, 255, 255};

// Each test gets its own Xvfb server, started in SetUp, and passes Display() to its child so that
// the child draws there. Without Xvfb installed the tests are skipped rather than failed.
class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so the server is never started and the test body does not
        // run.
        if (!Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        // A fatal failure here stops the test before its body; `why` carries the reason the server
        // could not start.
        ASSERT_TRUE(xvfb_.Start(why)) << why;
    }
    std::string Display() const { return xvfb_.Display(); }
    // Stops the server; the next case of the test gets a new one.
    void StopServer() {
        // Only the "server" case of the loss test calls this, to take the display away from a
        // running child. Starting again keeps the fixture usable for the loop's later cases, which
        // call Display() afresh.
        xvfb_.Stop();
        std::string why;
        ASSERT_TRUE(xvfb_.Start(why)) << why;
    }

    // Types keys with the pointer over the window, as a user would.
    void Type(const Geometry& at, const std::string& keys) {
        // The pointer goes to the window's centre first so that the keys reach that window. For a
        // window at 102,3 of 320 x 200 that is 262,103. Keys are sent 20 ms apart.
        RunOn(Display(), "xdotool mousemove " + std::to_string(at.x + at.width / 2) + " " +
                             std::to_string(at.y + at.height / 2) + " key --delay 20 " + keys);
    }

    // When nothing matches, the failure is recorded without stopping the test and 0 is returned,
    // so later calls on that window fail on their own.
    unsigned long Window(const std::string& pattern) {
        const auto window = FindWindow(Display(), pattern);
        if (!window) ADD_FAILURE() << "no window named " << pattern;
        return window.value_or(0);
    }

    // Waits for the exact place and size, then checks each field separately, so a timeout reports
    // which of them differed.
    Geometry PlacedAt102x3(unsigned long window) {
        const Geometry g = WaitForGeometry(Display(), window, [](const Geometry& g) {
            return g.x == 102 && g.y == 3 && g.width == 320 && g.height == 200;
        });
        EXPECT_EQ(g.x, 102);
        EXPECT_EQ(g.y, 3);
        EXPECT_EQ(g.width, 320);
        EXPECT_EQ(g.height, 200);
        return g;
    }

    // Tests both sides of the boundary between the halves (columns 159 and 160) and the far
    // corners, so a shift or scaling by one pixel fails.
    static bool ShowsRedGreen(const Screenshot& s, const Geometry& g) {
        return s.At(g.x, g.y) == Red && s.At(g.x + 159, g.y + 199) == Red && s.At(g.x + 160, g.y) == Green &&
               s.At(g.x + 319, g.y + 199) == Green;
    }

private:
    Xvfb xvfb_;
};

// The child presents red-green, then fills the whole image with blue without presenting it. The
// window must go on showing red-green until "p" makes the child present again.
TEST_F(WindowTest, ShowsTheScreenImageOnlyAsPresented) {
    Child child;
    ASSERT_TRUE(child.Start("frames", Display()));
    // Mesa has them; GLEW finds them only when asked after the context exists.
    EXPECT_EQ(child.WaitForLine("framebuffer objects"), "framebuffer objects yes") << child.Errors();
    // Each line is awaited in turn. Once "drew blue" has arrived the blue fill is done, so a
    // red-green screenshot taken afterwards shows that unpresented drawing is not displayed.
    ASSERT_TRUE(child.WaitForLine("presented red-green")) << child.Errors();
    ASSERT_TRUE(child.WaitForLine("drew blue"));
    // The pattern is anchored at both ends, so other windows whose titles merely contain this text
    // do not match.
    const unsigned long window = Window("^window test: frames$");
    EXPECT_EQ(WindowName(Display(), window), "window test: frames");  // set before the window existed
    const Geometry g = PlacedAt102x3(window);

    // Alpha 0 on the green half is not shown; the blue drawn since is not presented.
    Screenshot shot = WaitForScreen(Display(), [&](const Screenshot& s) { return ShowsRedGreen(s, g); });
    // On failure, prints the colours at the top-left corners of both halves.
    EXPECT_TRUE(ShowsRedGreen(shot, g)) << ToString(shot.At(g.x, g.y)) << " " << ToString(shot.At(g.x + 160, g.y));
    // The pixels one past the left, right and bottom edges must be background, so the picture is
    // drawn at exactly 320 x 200.
    EXPECT_EQ(shot.At(g.x - 1, g.y), Black);
    EXPECT_EQ(shot.At(g.x + 320, g.y + 199), Black);
    EXPECT_EQ(shot.At(g.x, g.y + 200), Black);

    Type(g, "p");
    ASSERT_TRUE(child.WaitForLine("presented again"));
    // Waits only for the top-left pixel to turn blue, then checks the same four points
    // ShowsRedGreen uses.
    shot = WaitForScreen(Display(), [&](const Screenshot& s) { return s.At(g.x, g.y) == Blue; });
    for (const auto& [x, y] : {std::pair{0, 0}, {159, 199}, {160, 0}, {319, 199}})
        EXPECT_EQ(shot.At(g.x + x, g.y + y), Blue) << x << "," << y;

    Type(g, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// The child echoes each key it reads as hex bytes. All keys are typed in one xdotool call, and the
// whole echoed sequence is compared in order.
TEST_F(WindowTest, KeysArriveThroughReadKey) {
    Child child;
    ASSERT_TRUE(child.Start("keys", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const Geometry g = PlacedAt102x3(Window("^window test: keys$"));
    struct Case {
        const char* xdotoolKey;
        const char* bytes;
    };
    // Plain keys give one byte, e.g. Escape as 1b. Cursor and function keys give two, 00 then a
    // code, e.g. Up as 00 48. Shift and ctrl pressed alone must produce nothing, so their nullptr
    // adds no expected line. "q" comes last and ends the child.
    const Case cases[] = {
        {"a", "61"},         {"shift+b", "42"},  {"Escape", "1b"},   {"Return", "0d"},  {"BackSpace", "08"},
        {"Tab", "09"},       {"space", "20"},    {"Up", "00 48"},    {"Down", "00 50"}, {"Left", "00 4b"},
        {"Right", "00 4d"},  {"F1", "00 3b"},    {"F10", "00 44"},   {"F11", "00 85"},  {"F12", "00 86"},
        {"Home", "00 47"},   {"End", "00 4f"},   {"Prior", "00 49"}, {"Next", "00 51"}, {"Insert", "00 52"},
        {"Delete", "00 53"}, {"shift", nullptr}, {"ctrl", nullptr},  {"q", "71"},
    };
    std::string keys;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // Names are joined with leading spaces, e.g. " a shift+b Escape", which xdotool's key
        // command takes as separate keys.
        keys += std::string(" ") + c.xdotoolKey;
        if (c.bytes) expected.push_back(std::string("key ") + c.bytes);
    }
    Type(g, keys);
    // The test waits for the exit first, so every echoed line has been collected before the
    // comparison.
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
    std::vector<std::string> got;
    // rfind at position 0 is a prefix test; it keeps only the echo lines and drops lines such as
    // "ready".
    for (const auto& line : child.Lines())
        if (line.rfind("key ", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, expected);
}

TEST_F(WindowTest, AltEnterTogglesFullScreenKeepingTheAspect) {
    Child child;
    ASSERT_TRUE(child.Start("keys", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const unsigned long window = Window("^window test: keys$");
    const Geometry g = PlacedAt102x3(window);
    // Makes sure the red-green frame is shown before alt+Return, so the full-screen checks start
    // from a presented picture.
    ASSERT_TRUE(WaitForScreen(Display(), [&](const Screenshot& s) { return ShowsRedGreen(s, g); }).width > 0);

    Type(g, "alt+Return");
    // Full screen must cover the whole server screen, starting at 0,0.
    const Geometry full = WaitForGeometry(Display(), window, [](const Geometry& f) {
        return f.x == 0 && f.y == 0 && f.width == Xvfb::Width && f.height == Xvfb::Height;
    });
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    EXPECT_EQ(full.width, Xvfb::Width);
    EXPECT_EQ(full.height, Xvfb::Height);
    // 320 x 200 at 4.5 times: 1440 x 900, bars of 80 pixels left and right.
    const Screenshot shot = WaitForScreen(Display(), [](const Screenshot& s) { return s.At(85, 450) == Red; });
    // From the code's numbers: 1600 - 1440 leaves 80 columns of black bar on each side, and the
    // red/green boundary falls at 80 + 720 = 800. Columns 75 and 1525 lie in the bars, 85 and 1515
    // just inside the picture, and 795 and 805 on either side of the boundary.
    EXPECT_EQ(shot.At(75, 450), Black);
    EXPECT_EQ(shot.At(85, 450), Red);
    EXPECT_EQ(shot.At(795, 10), Red);
    EXPECT_EQ(shot.At(805, 890), Green);
    EXPECT_EQ(shot.At(1515, 450), Green);
    EXPECT_EQ(shot.At(1525, 450), Black);

    // No placing in full screen.
    Type(full, "m");
    // "m" makes the child call PlaceWindow(300, 300). After "placed", the window must still be at
    // 0,0 with the picture unchanged.
    ASSERT_TRUE(child.WaitForLine("placed"));
    EXPECT_TRUE(WaitForScreen(Display(), [](const Screenshot& s) { return s.At(85, 450) == Red; }).width);
    const Geometry stayed = WindowGeometry(Display(), window);
    EXPECT_EQ(stayed.x, 0);
    EXPECT_EQ(stayed.y, 0);

    // Leaving full screen must bring the window back to the place and size it had before.
    Type(full, "alt+Return");
    PlacedAt102x3(window);
    // "x" is an ordinary key echoed as 78; "q" ends the child.
    Type(g, "x q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
    // Alt+Enter is no key for the program.
    std::vector<std::string> keys;
    for (const auto& line : child.Lines())
        if (line.rfind("key ", 0) == 0) keys.push_back(line);
    // Only m, x and q are echoed (6d, 78, 71), so neither alt+Return reached ReadKey.
    EXPECT_EQ(keys, (std::vector<std::string>{"key 6d", "key 78", "key 71"}));
}

// A close request from the window system must end the child normally, with status 0.
TEST_F(WindowTest, ClosingTheWindowEndsTheProgram) {
    Child child;
    ASSERT_TRUE(child.Start("keys", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    ASSERT_TRUE(RequestClose(Display(), Window("^window test: keys$")));
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// Of a burst of frames the window ends on the last, with nothing presented
// after it, whether the program goes on polling keys, pauses or waits for a key.
TEST_F(WindowTest, ShowsTheLastOfABurstOfFrames) {
    struct Case {
        const char* scenario;
        bool closeToEnd;  // else a key ends it
    };
    // The "burst" child goes back to polling keys, "burst-then-delay" sits in Delay(60), and
    // "burst-then-key-wait" waits in EndAfterKeyPress.
    for (const Case& c :
         {Case{"burst", false}, Case{"burst-then-delay", true}, Case{"burst-then-key-wait", false}}) {
        SCOPED_TRACE(c.scenario);
        Child child;
        ASSERT_TRUE(child.Start(c.scenario, Display()));
        ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
        const unsigned long window = Window("^window test: burst$");
        const Geometry g = PlacedAt102x3(window);
        Type(g, "x");
        ASSERT_TRUE(child.WaitForLine("presented blue last")) << child.Errors();
        // Both the top-left pixel and one on the right edge must be blue, so a frame that is only
        // partly updated does not pass.
        auto blue = [&](const Screenshot& s) { return s.At(g.x, g.y) == Blue && s.At(g.x + 319, g.y + 8) == Blue; };
        EXPECT_TRUE(blue(WaitForScreen(Display(), blue)));
        // The child in Delay(60) is ended by closing the window; in the other two, "q" ends it.
        if (c.closeToEnd) ASSERT_TRUE(RequestClose(Display(), window));
        else Type(g, "q");
        EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
    }
}

// The window's life ended from outside: destroyed, its client killed, the server gone.
TEST_F(WindowTest, EndsAtOnceWhenTheWindowOrTheDisplayGoes) {
    // `how` names the way the window is lost, with the exit status and the exact standard error
    // text expected. A plain close ends quietly with 0, while the other two end with 1 and one
    // line.
    struct Case {
        const char* how;
        int status;
        const char* errors;
    };
    const Case cases[] = {
        {"windowclose", 0, ""},
        {"windowkill", 1, "window_tests: the display connection was lost\n"},
        {"server", 1, "window_tests: the display connection was lost\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Child child;
        ASSERT_TRUE(child.Start("keys", Display()));
        ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
        const unsigned long window = Window("^window test: keys$");
        // "server" stops the Xvfb under the child. Otherwise `how` is itself the xdotool command,
        // e.g. "xdotool windowkill <id>".
        if (std::string(c.how) == "server") StopServer();
        else RunOn(Display(), "xdotool " + std::string(c.how) + " " + std::to_string(window));
        // Bounded at 5 seconds, since the child must notice the loss promptly rather than hang.
        EXPECT_EQ(child.WaitForExit(Seconds(5)), c.status) << child.Errors();
        // The comparison is exact: nothing besides the one expected message may reach standard
        // error.
        EXPECT_EQ(child.Errors(), c.errors);
    }
}

// The child opens on a 2048 x 16 strip and then presents 320 x 200. Both the class property and
// the size hints must describe the current picture.
TEST_F(WindowTest, NamesItsClassAndHintsItsRealSize) {
    Child child;
    ASSERT_TRUE(child.Start("resize", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const unsigned long window = Window("^window test: resize$");
    // Waits for width 320, because the window first has the strip's width of 2048.
    const Geometry g = WaitForGeometry(Display(), window, [](const Geometry& g) { return g.width == 320; });
    ASSERT_EQ(g.height, 200);
    const std::string id = std::to_string(window);
    // The expected xprop output exactly: instance name first, then class name.
    EXPECT_EQ(RunOn(Display(), "xprop -id " + id + " WM_CLASS"),
              "WM_CLASS(STRING) = \"brevolandis\", \"Brevolandis\"\n");
    const std::string hints = RunOn(Display(), "xprop -id " + id + " WM_NORMAL_HINTS");
    // A substring check, since xprop prints further hint lines around the size.
    EXPECT_NE(hints.find("program specified size: 320 by 200"), std::string::npos) << hints;
    Type(g, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// Nothing is presented in this scenario. The text printed after the error dialog is answered must
// still appear through automatic refresh, and the palette image must show.
TEST_F(WindowTest, PaletteImageRefreshesByItselfBeforeTheFirstFrame) {
    Child child;
    ASSERT_TRUE(child.Start("auto-refresh", Display()));
    ASSERT_TRUE(child.WaitForLine("asking")) << child.Errors();
    // No title set: the window is named after the program. It comes with the dialog.
    const unsigned long window = Window("^window_tests$");
    const Geometry g = WaitForGeometry(Display(), window, [](const Geometry& g) { return g.width == 320; });
    ASSERT_EQ(g.width, 320);
    ASSERT_EQ(g.height, 200);
    // "y" answers the dialog, so Delay(-1) returns and the child prints " World".
    Type(g, "y");
    ASSERT_TRUE(child.WaitForLine("printed")) << child.Errors();
    // The child fills palette indices 4 and 2, expected as these reds and greens. SetColors(14, 1)
    // prints yellow on dark blue.
    const Rgb paletteRed{170, 0, 0}, paletteGreen{0, 170, 0}, yellow{255, 255, 85}, darkBlue{0, 0, 170};
    // "Hello World": the second word only by automatic refresh.
    auto printed = [&](const Screenshot& s, const Rgb& colour, int from, int to) {
        // Looks for any pixel of the colour in the first text row, 16 pixels high, between window
        // columns `from` and `to`. At 8 pixels a character, "Hello" spans 0 to 40, the space 40 to
        // 48, and "World" 48 to 88.
        for (int y = 0; y < 16; ++y)
            for (int x = from; x < to; ++x)
                if (s.At(g.x + x, g.y + y) == colour) return true;
        return false;
    };
    const Screenshot shot = WaitForScreen(Display(), [&](const Screenshot& s) {
        return printed(s, yellow, 0, 40) && printed(s, darkBlue, 0, 40) && printed(s, yellow, 48, 88);
    });
    EXPECT_TRUE(printed(shot, yellow, 0, 40));
    EXPECT_TRUE(printed(shot, darkBlue, 0, 40));
    EXPECT_TRUE(printed(shot, yellow, 48, 88));
    // The two halves of the palette picture, away from the text.
    EXPECT_EQ(shot.At(g.x + 10, g.y + 100), paletteRed);
    EXPECT_EQ(shot.At(g.x + 200, g.y + 100), paletteGreen);
    EXPECT_EQ(shot.At(g.x + 89, g.y + 5), paletteRed);  // beside the text
    Type(g, "q");
    // The child still ends with status 1 after an error, even though "y" let it continue.
    EXPECT_EQ(child.WaitForExit(), 1) << child.Errors();  // after an error
}

// Columns of the window's row `y` in the dialog's button face colour, split into runs.
std::vector<std::pair<int, int>> ButtonRuns(const Screenshot& s, const Geometry& g, int y) {
    // Every pixel of this exact grey counts as button face.
    const Rgb face{232, 232, 232};
    std::vector<std::pair<int, int>> runs;
    // Columns of that grey next to each other join into one run: columns 10, 11, 12 and 20 give
    // runs (10, 12) and (20, 20).
    for (int x = g.x; x < g.x + g.width; ++x) {
        if (!(s.At(x, y) == face)) continue;
        if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
        else runs.push_back({x, x});
    }
    return runs;
}

// The screen row through the dialog's buttons, or -1.
int ButtonRow(const Screenshot& s, const Geometry& g) {
    // The first row, from the top, with exactly two runs is taken as crossing both buttons. Rows
    // with one run or with three are passed over.
    for (int y = g.y; y < g.y + g.height; ++y)
        if (ButtonRuns(s, g, y).size() == 2) return y;
    return -1;
}

TEST_F(WindowTest, ErrorDialogAsksYesOrNo) {
    Child child;
    ASSERT_TRUE(child.Start("dialog", Display()));
    ASSERT_TRUE(child.WaitForLine("asking")) << child.Errors();
    const unsigned long window = Window("^window test: dialog$");
    Geometry g = PlacedAt102x3(window);
    // The dialog is drawn over the presented picture. The wait ends once a button row is found.
    Screenshot shot = WaitForScreen(Display(), [&](const Screenshot& s) { return ButtonRow(s, g) >= 0; });
    ASSERT_GE(ButtonRow(shot, g), 0) << "no dialog buttons seen";
    EXPECT_TRUE(ShowsRedGreen(shot, g)) << "the picture stays behind the dialog";
    // If WINDOW_TEST_KEEP_SHOT names a file, the display is saved there as a PNG for inspection.
    if (const char* keep = std::getenv("WINDOW_TEST_KEEP_SHOT")) SavePng(Display(), keep);

    // Only "y" or "n" is expected to answer the dialog, so the child must not print "went on" for
    // "x".
    Type(g, "x");  // neither Yes nor No: the dialog stays
    Type(g, "y");
    ASSERT_TRUE(child.WaitForLine("went on")) << child.Errors();

    // The second error comes over a 2048 x 16 strip: the window grows to hold
    // the dialog, never wider than the screen.
    g = WaitForGeometry(Display(), window,
                        [](const Geometry& w) { return w.width == Xvfb::Width && w.height > 100; });
    // The 2048-wide strip is wider than the screen, so the window is expected at the screen's full
    // width.
    ASSERT_EQ(g.width, Xvfb::Width);
    ASSERT_GT(g.height, 100);
    shot = WaitForScreen(Display(), [&](const Screenshot& s) { return ButtonRow(s, g) >= 0; });
    const int row = ButtonRow(shot, g);
    ASSERT_GE(row, 0);
    // The second run, the right-hand button, is taken as No and clicked at its middle column.
    const auto no = ButtonRuns(shot, g, row)[1];
    RunOn(Display(), "xdotool mousemove " + std::to_string((no.first + no.second) / 2) + " " + std::to_string(row) +
                         " click 1");
    EXPECT_EQ(child.WaitForExit(), 1);
    // A zero wait suffices because the child has already exited. No must end the program without
    // it going on.
    EXPECT_FALSE(child.WaitForLine("went on again", Seconds(0)));
    EXPECT_NE(child.Errors().find("Unhandled Error #5"), std::string::npos) << child.Errors();
}

TEST_F(WindowTest, EndAfterKeyPressShowsThePromptAndWaits) {
    Child child;
    ASSERT_TRUE(child.Start("press-key", Display()));
    ASSERT_TRUE(child.WaitForLine("ending")) << child.Errors();
    const Geometry g = PlacedAt102x3(Window("^window test: press key$"));
    // 200 pixels high: text rows 1 to 12, the prompt on row 12 (y 176 to 191), white on black.
    auto prompt = [&](const Screenshot& s) {
        // Sixteen-pixel text rows in a 200-pixel image give twelve rows, so row 12 spans y 176 to
        // 191. The prompt's 25 characters span 200 columns, and more than 100 white pixels count
        // as text.
        int white = 0;
        for (int y = 176; y < 192; ++y)
            for (int x = 0; x < 25 * 8; ++x) white += s.At(g.x + x, g.y + y) == White;
        return white > 100;
    };
    const Screenshot shot = WaitForScreen(Display(), prompt);
    EXPECT_TRUE(prompt(shot));
    // The rows just above and below the prompt stay red, and column 201, right of it, lies in the
    // green half. The prompt therefore covers only its own cells.
    EXPECT_EQ(shot.At(g.x + 5, g.y + 175), Red);
    EXPECT_EQ(shot.At(g.x + 5, g.y + 192), Red);
    EXPECT_EQ(shot.At(g.x + 25 * 8 + 1, g.y + 180), Green);
    // EndAfterKeyPress must keep waiting while no key is typed.
    EXPECT_TRUE(child.Running()) << "ended without a key";
}

TEST_F(WindowTest, EndAfterKeyPressEndsOnAKey) {
    Child child;
    ASSERT_TRUE(child.Start("press-key", Display()));
    ASSERT_TRUE(child.WaitForLine("ending")) << child.Errors();
    const Geometry g = PlacedAt102x3(Window("^window test: press key$"));
    // The pixel at row 180 stops being red once the prompt is drawn. Only then is the key typed.
    ASSERT_TRUE(WaitForScreen(Display(), [&](const Screenshot& s) { return s.At(g.x, g.y + 180) != Red; }).width);
    Type(g, "k");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// A picture wider than X's 16-bit sizes: the window keeps within the screen
// and shows it whole, scaled to fit with its shape (65536 x 64 as 1600 x 2).
TEST_F(WindowTest, HugePictureIsShownScaledWithinTheScreen) {
    Child child;
    ASSERT_TRUE(child.Start("huge", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const unsigned long window = Window("^window test: huge$");
    // Scaling 65536 x 64 to a width of 1600 gives a height of 64 × 1600 / 65536 = 1.5625, and the
    // window is expected to be 2 high.
    const Geometry g = WaitForGeometry(Display(), window, [](const Geometry& g) { return g.width == Xvfb::Width; });
    EXPECT_EQ(g.width, Xvfb::Width);
    EXPECT_EQ(g.height, 2);
    // The halves meet at column 800 of the scaled picture, so the checks sit 5 pixels either side
    // of it and at both ends.
    auto halves = [&](const Screenshot& s) {
        return s.At(g.x + 5, g.y) == Red && s.At(g.x + 795, g.y + 1) == Red && s.At(g.x + 805, g.y) == Green &&
               s.At(g.x + 1595, g.y + 1) == Green;
    };
    EXPECT_TRUE(halves(WaitForScreen(Display(), halves)));
    Type(g, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
    // A clean end writes nothing to standard error.
    EXPECT_EQ(child.Errors(), "");
}

// An X error reaches the layer, never Xlib's handler (which ends the process
// from the display thread): one line; a harmless one lets the window go on,
// any other ends the program with status 1.
TEST_F(WindowTest, XErrorsAreReportedOnOneLine) {
    struct Case {
        const char* key;
        int status;
        const char* error;
    };
    // "e" provokes an error the child survives, status 0. "f" provokes one that ends it with
    // status 1. Each must give exactly one line.
    const Case cases[] = {
        {"e", 0, "window_tests: X error: BadValue (integer parameter out of range for operation) (request 12.0)\n"},
        {"f", 1,
         "window_tests: X error: BadPixmap (invalid Pixmap parameter) (request 54.0), the window cannot go on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Child child;
        ASSERT_TRUE(child.Start("keys", Display()));
        ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
        const Geometry g = PlacedAt102x3(Window("^window test: keys$"));
        Type(g, c.key);
        ASSERT_TRUE(child.WaitForLine("provoked")) << child.Errors();
        // After the harmless error, the child must still run with its window intact before "q"
        // ends it.
        if (c.status == 0) {
            EXPECT_TRUE(child.Running());
            EXPECT_EQ(WindowGeometry(Display(), Window("^window test: keys$")).width, 320);
            Type(g, "q");
        }
        // Bounded at 5 seconds, since the fatal case must end by itself.
        EXPECT_EQ(child.WaitForExit(Seconds(5)), c.status) << child.Errors();
        EXPECT_EQ(child.Errors(), c.error);
    }
}

// Full screen at 4.5 times: strokes one pixel wide in every third column all
// come out alike (nearest sampling alone makes them 4 and 5 pixels wide).
TEST_F(WindowTest, FullScreenScalesStrokesEvenly) {
    Child child;
    ASSERT_TRUE(child.Start("stripes", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const unsigned long window = Window("^window test: stripes$");
    const Geometry g = PlacedAt102x3(window);
    Type(g, "alt+Return");
    WaitForGeometry(Display(), window, [](const Geometry& f) { return f.width == Xvfb::Width; });
    // 320 x 200 at 4.5 times: x from 80 to 1520; a stroke every 13.5 pixels.
    auto strokes = [](const Screenshot& s) {
        // For stroke k, sums the red channel over 13 columns starting 4 before 80 + 13.5k on row
        // 450. For k = 2 that is columns 103 to 115. For k = 0 the span from 76 is clipped to
        // start at 80, making its weight smaller.
        std::vector<int> weights;
        for (int k = 0; k < 106; ++k) {
            const int from = 80 + static_cast<int>(13.5 * k) - 4, to = from + 13;
            int weight = 0;
            for (int x = std::max(80, from); x < to; ++x) weight += s.At(x, 450).r;
            weights.push_back(weight);
        }
        return weights;
    };
    // The clipped first stroke is left out. Every other stroke must show some light, and the
    // weights may differ by less than half a full pixel's 255.
    auto even = [&](const Screenshot& s) {
        const auto w = strokes(s);
        const auto [low, high] = std::minmax_element(w.begin() + 1, w.end());
        return *low > 0 && *high - *low < 255 / 2;
    };
    // Source column 0 covers screen columns 80 to 84, so column 82 is bright once the full-screen
    // frame is showing.
    const Screenshot shot =
        WaitForScreen(Display(), [&](const Screenshot& s) { return s.At(82, 450).r > 200 && even(s); });
    const auto w = strokes(shot);
    const auto [low, high] = std::minmax_element(w.begin() + 1, w.end());
    EXPECT_LT(*high - *low, 255 / 2) << "stroke weights from " << *low << " to " << *high;
    EXPECT_EQ(shot.At(75, 450), Black);
    // The full-screen window covers the screen, so the keys go to its centre.
    Type({0, 0, Xvfb::Width, Xvfb::Height}, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// ---- Under a window manager ---------------------------------------------------

class ManagedWindowTest : public WindowTest {
protected:
    // Runs the base SetUp for the server, then starts a window manager on it, so windows are
    // reparented and framed.
    void SetUp() override {
        WindowTest::SetUp();
        // If the base SetUp skipped or failed there is no server, so the manager is not started.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!WindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
        std::string why;
        ASSERT_TRUE(manager_.Start(Display(), why)) << why;
    }

    // Waits until the frame's corner is at (x, y) and the inside w x h.
    Geometry PlacedAt(unsigned long window, int x, int y, int w, int h) {
        Geometry g;
        std::pair<int, int> corner;
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        do {
            // Framed: before the manager reparents it the inside is the corner.
            const bool framed =
                RunOn(Display(), "xprop -id " + std::to_string(window) + " _NET_FRAME_EXTENTS").find(" = ") !=
                std::string::npos;
            // Checks every 50 ms until the Patience deadline.
            g = WindowGeometry(Display(), window);
            corner = OuterCorner(Display(), window);
            // The frame extents property counts as set once xprop prints " = ". It is required
            // too, because before reparenting the outer corner equals the inside's corner and
            // would match too early.
            if (framed && corner == std::pair{x, y} && g.width == w && g.height == h) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(corner, (std::pair{x, y}));
        EXPECT_EQ(g.width, w);
        EXPECT_EQ(g.height, h);
        return g;
    }

private:
    WindowManager manager_;
};

// No window for the start-up strip: one, mapped once, with the first frame,
// where the program placed it.
TEST_F(ManagedWindowTest, OpensOnceWithTheFirstFrameWhereItWasPlaced) {
    Child child;
    ASSERT_TRUE(child.Start("strip-start", Display()));
    ASSERT_TRUE(child.WaitForLine("waiting")) << child.Errors();
    // For one second no window may appear while the child draws on the strip and waits.
    EXPECT_FALSE(FindWindow(Display(), "^window test: strip start$", Seconds(1.0))) << "a window for the strip";
    // The newline ends the child's getchar, letting it present its first frame.
    child.Write("\n");
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const Geometry g = PlacedAt(Window("^window test: strip start$"), 102, 3, 320, 200);
    EXPECT_TRUE(
        ShowsRedGreen(WaitForScreen(Display(), [&](const Screenshot& s) { return ShowsRedGreen(s, g); }), g));
    Type(g, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

TEST_F(ManagedWindowTest, AltEnterRoundTripsKeepThePlace) {
    Child child;
    ASSERT_TRUE(child.Start("keys", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const unsigned long window = Window("^window test: keys$");
    const Geometry before = PlacedAt(window, 102, 3, 320, 200);
    // Three round trips, each of which must return the window exactly to 102,3.
    for (int trip = 1; trip <= 3; ++trip) {
        SCOPED_TRACE(trip);
        Type(before, "alt+Return");
        WaitForGeometry(Display(), window, [](const Geometry& f) { return f.width == Xvfb::Width; });
        // The full-screen window covers the screen, so the keys go to its centre.
        Type({0, 0, Xvfb::Width, Xvfb::Height}, "alt+Return");
        const Geometry after = PlacedAt(window, 102, 3, 320, 200);
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
    }
    Type(before, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// A window made larger shows the picture scaled as full screen does: here
// twice as large, every pixel a 2 x 2 block.
TEST_F(ManagedWindowTest, ResizedWindowScalesThePicture) {
    Child child;
    ASSERT_TRUE(child.Start("keys", Display()));
    ASSERT_TRUE(child.WaitForLine("ready")) << child.Errors();
    const unsigned long window = Window("^window test: keys$");
    PlacedAt(window, 102, 3, 320, 200);
    // Resizes to twice the picture's size.
    RunOn(Display(), "xdotool windowsize " + std::to_string(window) + " 640 400");
    const Geometry g =
        WaitForGeometry(Display(), window, [](const Geometry& g) { return g.width == 640 && g.height == 400; });
    ASSERT_EQ(g.width, 640);
    ASSERT_EQ(g.height, 400);
    // At 2 x 2 per pixel, the red half spans columns 0 to 319 of the window and the green half 320
    // to 639.
    auto doubled = [&](const Screenshot& s) {
        return s.At(g.x, g.y) == Red && s.At(g.x + 319, g.y + 399) == Red && s.At(g.x + 320, g.y) == Green &&
               s.At(g.x + 639, g.y + 399) == Green;
    };
    EXPECT_TRUE(doubled(WaitForScreen(Display(), doubled)));
    Type(g, "q");
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
}

// The dialog of an error over a 4000 x 3000 picture, the window partly off
// the screen: the window keeps within the screen's size and the dialog lies
// on the screen.
TEST_F(ManagedWindowTest, DialogIsOnTheScreen) {
    Child child;
    ASSERT_TRUE(child.Start("big-dialog", Display()));
    ASSERT_TRUE(child.WaitForLine("asking")) << child.Errors();
    const unsigned long window = Window("^window test: big dialog$");
    // Waits until the window has moved to x 300 or beyond, after the child's PlaceWindow(300,
    // 200).
    const Geometry g = WaitForGeometry(Display(), window, [](const Geometry& g) { return g.x >= 300; });
    EXPECT_LE(g.width, Xvfb::Width);
    EXPECT_LE(g.height, Xvfb::Height);
    // Buttons are searched for over the whole screen, not the window, so they count only where
    // they can be seen.
    const Geometry screen{0, 0, Xvfb::Width, Xvfb::Height};
    const Screenshot shot =
        WaitForScreen(Display(), [&](const Screenshot& s) { return ButtonRow(s, screen) >= 0; });
    const int row = ButtonRow(shot, screen);
    ASSERT_GE(row, 0) << "no dialog buttons on the screen";
    // The second run is clicked as No. The child must end with status 1 without going on.
    const auto no = ButtonRuns(shot, screen, row)[1];
    RunOn(Display(), "xdotool mousemove " + std::to_string((no.first + no.second) / 2) + " " + std::to_string(row) +
                         " click 1");
    EXPECT_EQ(child.WaitForExit(), 1);
    EXPECT_FALSE(child.WaitForLine("went on", Seconds(0)));
}

// ---- Without a display ------------------------------------------------------------

TEST(NoDisplay, WaitingForTheWindowEndsWithAMessage) {
    Child child;
    // An empty display is passed, so the child runs with no display.
    ASSERT_TRUE(child.Start("needs-window", ""));
    EXPECT_EQ(child.WaitForExit(), 1);
    EXPECT_TRUE(child.WaitForLine("started", Seconds(0)));
    EXPECT_FALSE(child.WaitForLine("window exists", Seconds(0)));
    EXPECT_NE(child.Errors().find("window_tests: no display"), std::string::npos) << child.Errors();
}

TEST(NoDisplay, ErrorIsReportedOnStandardErrorAndEndsTheProgram) {
    Child child;
    ASSERT_TRUE(child.Start("error-headless", ""));
    EXPECT_EQ(child.WaitForExit(), 1);
    EXPECT_TRUE(child.WaitForLine("asking", Seconds(0)));
    EXPECT_FALSE(child.WaitForLine("went on", Seconds(0)));
    EXPECT_NE(child.Errors().find("Unhandled Error #5"), std::string::npos) << child.Errors();
}

TEST(NoDisplay, UnreachableDisplayEndsWithAMessage) {
    // Takes the first display number from 150 upward that has no socket, so ":n" names a server
    // that is not there. If X150 and X151 exist, n is 152.
    int n = 150;
    while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) ++n;
    Child child;
    ASSERT_TRUE(child.Start("needs-window", ":" + std::to_string(n)));
    EXPECT_EQ(child.WaitForExit(), 1);
    EXPECT_NE(child.Errors().find("window_tests: no display"), std::string::npos) << child.Errors();
}

// A display that accepts and never answers: the wait for the window and the
// first error's dialog both give up after a few seconds.
TEST(NoDisplay, SilentDisplayIsGivenUpOn) {
    // The display accepts connections but never replies. Both the wait for the window and the
    // error dialog must give up and end with status 1.
    SilentDisplay silent;
    std::string why;
    ASSERT_TRUE(silent.Start(why)) << why;
    for (const char* scenario : {"needs-window", "error-headless"}) {
        SCOPED_TRACE(scenario);
        Child child;
        ASSERT_TRUE(child.Start(scenario, silent.Display()));
        // Bounded at 30 seconds, above the few seconds the child is expected to wait.
        EXPECT_EQ(child.WaitForExit(Seconds(30)), 1);
        EXPECT_NE(child.Errors().find(
                      "window_tests: no display: the window cannot be opened (the display did not answer)"),
                  std::string::npos)
            << child.Errors();
    }
}

TEST(NoDisplay, CommandLineRoadRunsInTheProgramsFolder) {
    Child child;
    // Extra arguments that must appear in the child's command line.
    ASSERT_TRUE(child.Start("command-line", "", {"alpha", "beta"}));
    EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
    char self[4096];
    // This binary's own path. readlink does not null-terminate, so only n bytes are used, with
    // room for at most sizeof self - 1.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string folder(self, static_cast<size_t>(n));
    // Drops the last path part: "/a/b/window_tests" becomes "/a/b". The child runs the same
    // binary, so its directory must be this folder.
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(child.WaitForLine("directory", Seconds(0)), "directory " + folder);
    const auto commandLine = child.WaitForLine("command line", Seconds(0));
    ASSERT_TRUE(commandLine);
    EXPECT_NE(commandLine->find("alpha beta"), std::string::npos) << *commandLine;
}

// Nothing escapes the program's entry as an abort: a report and status 1.
TEST(NoDisplay, FailureEscapingTheEntryIsReportedWithStatusOne) {
    // Each scenario's thrown value with the exact report expected on standard error.
    const std::pair<const char*, const char*> cases[] = {
        {"throws-out-of-memory", "window_tests: out of memory\n"},
        {"throws-error", "window_tests: disk on fire\n"},
        {"throws-something-else", "window_tests: an unexpected failure\n"},
    };
    for (const auto& [scenario, report] : cases) {
        SCOPED_TRACE(scenario);
        Child child;
        ASSERT_TRUE(child.Start(scenario, ""));
        EXPECT_EQ(child.WaitForExit(), 1);
        EXPECT_TRUE(child.WaitForLine("started", Seconds(0)));
        EXPECT_EQ(child.Errors(), report);
    }
}

// Makes `depth` nested folders `part` in `base` and copies the program into
// the deepest, in a child process that walks down.
bool MakeDeepCopyOfProgram(const std::string& base, const std::string& part, int depth) {
    // BREVOLANDIS_EXE is used here as a string with the program's path.
    const std::string self = BREVOLANDIS_EXE;
    // The directory walk runs in a forked process, so the chdir calls leave the test process's
    // working directory alone. Each mkdir and chdir uses a short relative name, although the full
    // path grows past the limit.
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(base.c_str()) != 0) _exit(1);
        // Any failed mkdir or chdir ends the child with status 1.
        for (int i = 0; i < depth; ++i)
            if (mkdir(part.c_str(), 0700) != 0 || chdir(part.c_str()) != 0) _exit(1);
        const int in = open(self.c_str(), O_RDONLY);
        const int out = open("brevolandis", O_WRONLY | O_CREAT | O_TRUNC, 0700);
        if (in < 0 || out < 0) _exit(1);
        char buffer[65536];
        // Copies until read returns 0 or fails. A short write ends with status 1.
        for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
            if (write(out, buffer, static_cast<size_t>(n)) != n) _exit(1);
        // A failed close still fails the copy.
        _exit(close(out) == 0 ? 0 : 1);
    }
    int status = 0;
    // True only if fork succeeded and the child was reaped after exiting normally with status 0.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An executable deeper than the path limit cannot learn its folder: it must
// not go on in the caller's.
TEST(NoDisplay, ProgramWhosePathCannotBeReadEndsWithStatusOne) {
    char base[] = "/tmp/window-test-deep-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    std::string folder = base;
    const std::string part(200, 'd');
    // Twenty-two parts of 201 bytes each, with the slash, give 4422 bytes before the base.
    for (int i = 0; i < 22; ++i) folder += "/" + part;  // over 4400 bytes
    ASSERT_TRUE(MakeDeepCopyOfProgram(base, part, 22));
    Child child;
    // The copy is started from its own deep folder as "./brevolandis".
    child.folder = folder;
    child.program = "./brevolandis";
    // The usage lines need no file: they would come from anywhere.
    ASSERT_TRUE(child.Start("", "", {"-h"}));
    EXPECT_EQ(child.WaitForExit(), 1);
    // Any line on standard output means the program went on and printed its usage.
    EXPECT_TRUE(child.Lines().empty()) << "went on in the caller's folder: " << child.Lines()[0];
    EXPECT_NE(child.Errors().find("brevolandis: the program's own path cannot be read"), std::string::npos)
        << child.Errors();
    // Removes the whole temporary tree.
    EXPECT_EQ(system(("rm -rf " + std::string(base)).c_str()), 0);
}

// The usage lines into a full disk: the run must not claim success.
TEST(NoDisplay, OutputThatCannotBeWrittenEndsWithStatusOne) {
    char errors[] = "/tmp/window-test-full-XXXXXX";
    const int fd = mkstemp(errors);
    ASSERT_GE(fd, 0);
    close(fd);
    // The empty DISPLAY gives no display, standard output goes to /dev/full so every write fails,
    // and standard error is captured in the temporary file. BREVOLANDIS_EXE is joined to the
    // literals at compile time.
    const int status = system(("DISPLAY= " BREVOLANDIS_EXE " -h >/dev/full 2>" + std::string(errors)).c_str());
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text, "brevolandis: standard output could not be written\n");
}

TEST(NoDisplay, EndAfterKeyPressReadsStandardInput) {
    // The child waits at the prompt either way; both a typed byte and closed input must end it
    // with status 0.
    for (const bool closeInput : {false, true}) {
        Child child;
        ASSERT_TRUE(child.Start("press-key-headless", ""));
        ASSERT_TRUE(child.WaitForLine("Press any key to continue")) << child.Errors();
        EXPECT_TRUE(child.Running()) << "ended without input";
        if (closeInput) child.CloseInput();
        else child.Write("x");
        EXPECT_EQ(child.WaitForExit(), 0) << child.Errors();
    }
}

}  // namespace
