// The real program in a real window under Xvfb: start title, what the window
// shows, B to benchmark mode and its title, Esc ends with status 0.
#include "tests/window/harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int CanvasWidth = 1432, CanvasHeight = 688;  // from 384 x 336 walker frames

std::string ReadFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Runs a shell command and gives its standard output.
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
        pclose(p);
    }
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// Polls `ready` until it holds or `patience` runs out.
bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds patience) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!WaitFor([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(5))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = 0;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!windowtest::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb_.Start(why)) << why;
        display_ = xvfb_.Display();
        char pattern[] = "/tmp/showcase-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        fs::copy_file(BREVOLANDIS_EXE, folder_ / "brevolandis");
        int frames = 0;
        for (const auto& entry : fs::directory_iterator(BREVOLANDIS_RUN_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("warwalk_", 0) == 0 || name.rfind("robot_", 0) == 0) {
                fs::copy_file(entry.path(), folder_ / name);
                frames++;
            }
        }
        ASSERT_EQ(frames, 116) << "the build puts the frame files beside the executable";
        shots_ = fs::path(BREVOLANDIS_RUN_DIR).parent_path() / "showcase-shots";
        fs::create_directories(shots_);
    }

    void TearDown() override {
        Stop(program_);
        xvfb_.Stop();
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    void StartProgram() {
        const std::string exe = (folder_ / "brevolandis").string();
        const std::string log = (folder_ / "log.txt").string();
        program_ = fork();
        ASSERT_GE(program_, 0);
        if (program_ == 0) {
            if (chdir(folder_.c_str()) != 0) _exit(126);
            setenv("DISPLAY", display_.c_str(), 1);
            int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0), dup2(out, 1), dup2(out, 2);
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }

    std::string X(const std::string& command) { return Trimmed(Output("DISPLAY=" + display_ + " " + command)); }

    std::string Title() { return X("xdotool getwindowname " + window_ + " 2>/dev/null"); }

    // The window's pixels, 3 bytes per pixel, row after row.
    std::string WindowPixels() {
        return Output("DISPLAY=" + display_ + " xwd -silent -id " + window_ + " | convert xwd:- -depth 8 rgb:-");
    }

    void SaveScreenshot(const std::string& name) {
        Output("DISPLAY=" + display_ + " xwd -silent -root | convert xwd:- " + (shots_ / name).string());
        EXPECT_TRUE(fs::exists(shots_ / name));
    }

    // What every frame shows whatever the walkers and robots do: the ticker row
    // in its two colours, and the shade label drawn last in colour 51.
    void ExpectFrameLooksRight(const std::string& when) {
        std::string pixels = WindowPixels();
        ASSERT_EQ(pixels.size(), static_cast<size_t>(CanvasWidth) * CanvasHeight * 3) << when;
        auto rgb = [&](int x, int y) {
            size_t i = (static_cast<size_t>(y) * CanvasWidth + static_cast<size_t>(x)) * 3;
            return (static_cast<uint8_t>(pixels[i]) << 16) | (static_cast<uint8_t>(pixels[i + 1]) << 8) |
                   static_cast<uint8_t>(pixels[i + 2]);
        };
        int other = 0;
        for (int y = 672; y < 688; y++)
            for (int x = 0; x < CanvasWidth; x++)
                if (rgb(x, y) != 0x5454FC && rgb(x, y) != 0x000000) other++;
        EXPECT_EQ(other, 0) << when << ": the ticker row holds other colours";
        int label = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 1288; x < 1360; x++)
                if (rgb(x, y) == 0x00FFBE) label++;
        EXPECT_GT(label, 50) << when << ": no shade label";
    }

    fs::path folder_, shots_;
    std::string display_, window_;
    windowtest::Xvfb xvfb_;
    pid_t program_ = 0;
};

TEST_F(RealWindow, StartTitleBenchmarkTitleAndEsc) {
    StartProgram();
    const std::string startTitle =
        "Brevolandis - Canvas: 179x21.5; Font: 8x32; use 'B' to toggle benchmark/delayed mode";
    ASSERT_TRUE(WaitFor(
        [&] {
            window_ = X("xdotool search --name '^Brevolandis' 2>/dev/null | head -n 1");
            return !window_.empty() && Title() == startTitle;
        },
        std::chrono::seconds(30)))
        << "window " << window_ << " title '" << Title() << "' log: " << ReadFile((folder_ / "log.txt").string());

    // The window may still be on its way to its place and size.
    std::string geometry;
    WaitFor(
        [&] {
            geometry = X("xdotool getwindowgeometry " + window_);
            return geometry.find("Position: 102,3") != std::string::npos &&
                   geometry.find("Geometry: 1432x688") != std::string::npos;
        },
        std::chrono::seconds(30));
    EXPECT_NE(geometry.find("Position: 102,3"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find("Geometry: 1432x688"), std::string::npos) << geometry;
    // Task bars name it by its class; window managers size it by its hints,
    // those of the canvas (the start-up strip never had a window).
    EXPECT_EQ(X("xprop -id " + window_ + " WM_CLASS"), "WM_CLASS(STRING) = \"brevolandis\", \"Brevolandis\"");
    const std::string hints = X("xprop -id " + window_ + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("program specified size: 1432 by 688"), std::string::npos) << hints;

    // Delayed mode: some frames in, the window shows a composed frame.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ExpectFrameLooksRight("delayed mode");
    SaveScreenshot("delayed.png");
    EXPECT_EQ(Title(), startTitle);

    // B: benchmark mode; the pass ends soon and the title shows the rate.
    X("xdotool key --window " + window_ + " b 2>/dev/null");
    const std::string prefix =
        "Brevolandis; use Alt+Enter to toggle fullscreen/window mode; use 'B' to toggle benchmark/delayed mode; "
        "MAX Speed: ";
    const std::string suffix = " Frames-Per-Second";
    std::string title;
    ASSERT_TRUE(WaitFor(
        [&] {
            title = Title();
            return title.rfind(prefix, 0) == 0;
        },
        std::chrono::seconds(60)))
        << title;
    ASSERT_GT(title.size(), prefix.size() + suffix.size());
    EXPECT_EQ(title.substr(title.size() - suffix.size()), suffix);
    const std::string fps = title.substr(prefix.size(), title.size() - prefix.size() - suffix.size());
    EXPECT_GE(fps.size(), 3u) << fps;
    EXPECT_EQ(fps.find_first_not_of("0123456789"), std::string::npos) << fps;
    EXPECT_GT(std::atoi(fps.c_str()), 0) << fps;
    // A task bar names the window by its icon name, which follows the title.
    // (The rate in the title may change between the two looks: look again.)
    std::string iconName;
    EXPECT_TRUE(WaitFor(
        [&] {
            iconName = X("xprop -id " + window_ + " WM_ICON_NAME");
            return iconName == "WM_ICON_NAME(STRING) = \"" + Title() + "\"";
        },
        std::chrono::seconds(10)))
        << iconName;
    ExpectFrameLooksRight("benchmark mode");
    SaveScreenshot("benchmark.png");

    // Esc ends the program with status 0.
    X("xdotool key --window " + window_ + " Escape 2>/dev/null");
    int status = -1;
    ASSERT_TRUE(WaitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; }, std::chrono::seconds(10)));
    program_ = 0;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
