// Helpers for the window tests: a private Xvfb server, the test program
// re-run as a child in one of its scenarios, screenshots and X tools.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace windowtest {

// The argument that makes the test binary run a scenario instead of tests.
inline constexpr const char* ChildFlag = "--window-child";
int RunChild(int argc, char** argv);

using Seconds = std::chrono::duration<double>;
inline constexpr Seconds Patience{15.0};

// An Xvfb server on a display number of its own, stopped on destruction.
class Xvfb {
public:
    static bool Installed();
    // Starts a 1600 x 900 x 24 server; false when none could be started.
    bool Start(std::string& why);
    void Stop();
    ~Xvfb() { Stop(); }
    std::string Display() const { return ":" + std::to_string(number_); }
    static constexpr int Width = 1600, Height = 900;

private:
    pid_t pid_ = -1;
    int number_ = -1;
};

// A window manager from Debian (openbox) on a display, stopped on destruction.
class WindowManager {
public:
    static bool Installed();
    // Starts it and waits until it manages the screen; false when it did not.
    bool Start(const std::string& display, std::string& why);
    void Stop();
    ~WindowManager() { Stop(); }

private:
    pid_t pid_ = -1;
};

// A display that accepts connections and never answers them: an abstract
// socket of X's name for a free display number, listening, never read.
class SilentDisplay {
public:
    bool Start(std::string& why);
    ~SilentDisplay();
    std::string Display() const { return ":" + std::to_string(number_); }

private:
    int socket_ = -1;
    int number_ = -1;
};

// The test binary running one scenario, with pipes on its standard streams.
class Child {
public:
    // `display` empty: DISPLAY is removed from the environment.
    bool Start(const std::string& scenario, const std::string& display,
               const std::vector<std::string>& extraArgs = {});
    ~Child();
    // The next line of standard output starting with `prefix`; earlier lines
    // are kept in Lines(). nullopt when the child ends or time runs out first.
    std::optional<std::string> WaitForLine(const std::string& prefix, Seconds limit = Patience);
    const std::vector<std::string>& Lines() const { return lines_; }
    void Write(const std::string& bytes);
    void CloseInput();
    // Whether it is still running (it is given a moment to end first).
    bool Running();
    // The exit status, or -1 when it did not end in time (it is then killed).
    int WaitForExit(Seconds limit = Patience);
    std::string Errors();  // what it wrote to standard error

    // Where it starts (entered a component at a time, so it may be longer than
    // the path limit) and what it runs; set before Start. Another program
    // gets only the extra arguments, no scenario.
    static constexpr const char* SelfProgram = "/proc/self/exe";
    std::string folder = "/";
    std::string program = SelfProgram;

private:
    bool ReadMore(std::chrono::steady_clock::time_point deadline);
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    std::string errPath_;
    std::string buffer_;
    std::vector<std::string> lines_;
    size_t consumed_ = 0;
    int status_ = -2;
};

// Enters `folder` one component at a time; false when one cannot be entered.
bool EnterFolder(const std::string& folder);

// Runs a shell command with DISPLAY set; gives its standard output.
std::string RunOn(const std::string& display, const std::string& command, int* exitStatus = nullptr);

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::string ToString(const Rgb& c);

// The whole screen of the server.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb At(int x, int y) const;
};
Screenshot TakeScreenshot(const std::string& display);
void SavePng(const std::string& display, const std::string& path);
// Takes screenshots until `ok` holds for one (that one is returned) or time runs out (the last).
Screenshot WaitForScreen(const std::string& display, const std::function<bool(const Screenshot&)>& ok,
                         Seconds limit = Patience);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
// The first window whose name matches `pattern` (an xdotool regular expression).
std::optional<unsigned long> FindWindow(const std::string& display, const std::string& pattern,
                                        Seconds limit = Patience);
Geometry WindowGeometry(const std::string& display, unsigned long window);
// The window's outer corner: its inside less the frame the window manager
// reports (_NET_FRAME_EXTENTS; none without a window manager).
std::pair<int, int> OuterCorner(const std::string& display, unsigned long window);
// Waits until the window has the geometry `ok` asks for; gives the last one seen.
Geometry WaitForGeometry(const std::string& display, unsigned long window,
                         const std::function<bool(const Geometry&)>& ok, Seconds limit = Patience);
std::string WindowName(const std::string& display, unsigned long window);
// What a window manager sends when the user closes the window.
bool RequestClose(const std::string& display, unsigned long window);

}  // namespace windowtest
