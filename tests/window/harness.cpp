/*
 * Starts private X servers and a window manager, runs the program under test as a child with piped
 * standard input and output, and inspects the screen through command-line X tools. Xvfb::Start
 * picks a free display number and waits until the server answers. WindowManager::Start then runs
 * openbox against that display, so it needs a running server first. SilentDisplay binds a socket
 * that listens but is never read from here. Child forks the program, reads its output line by line
 * and reaps it, while helpers such as RunOn, TakeScreenshot, FindWindow and WindowGeometry shell
 * out with DISPLAY set and poll until a condition holds or a limit passes.
 */
#include "tests/window/harness.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace windowtest {
namespace {

using Clock = std::chrono::steady_clock;

// A successful stat means the path exists, whatever its type, so a socket counts too.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A missing or unreadable file yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Without the fixed path, the bare name is left for the shell to find on PATH.
std::string ImageMagick() { return Exists("/usr/bin/convert") ? "/usr/bin/convert" : "convert"; }

// The polling interval shared by the wait loops below.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

// ---- Xvfb ---------------------------------------------------------------------

bool Xvfb::Installed() { return Exists("/usr/bin/Xvfb"); }

// Tries each display number in turn, forks Xvfb on the first free one, and moves on to the next
// number if that server exits or never claims its lock before Patience runs out.
bool Xvfb::Start(std::string& why) {
    for (int n = 90; n < 190; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        // A socket or lock file means another server holds or held this number.
        if (Exists(socket) || Exists(lock)) continue;
        const pid_t pid = fork();
        // A failed fork ends the search with the generic failure message.
        if (pid < 0) break;
        if (pid == 0) {
            // The server's output is discarded so it cannot clutter the test log.
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0), dup2(null, 1), dup2(null, 2);
            const std::string display = ":" + std::to_string(n);
            // This screen size must match Xvfb::Width and Xvfb::Height, since TakeScreenshot
            // rejects output of any other size; -noreset keeps the server state when its last
            // client disconnects.
            execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            // Reached only if exec fails; the parent then sees the process end and tries the next
            // number.
            _exit(127);
        }
        const auto deadline = Clock::now() + Patience;
        bool ended = false;
        while (Clock::now() < deadline) {
            int status;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;  // lost the number to another server
                break;
            }
            // Ours once the socket is there and the lock names our process.
            if (Exists(socket) && std::atoi(ReadFile(lock).c_str()) == pid) {
                // Recorded before the readiness check so Stop can end the process if it never
                // answers.
                pid_ = pid;
                number_ = n;
                // A loaded machine: the socket is there before the server answers.
                while (Clock::now() < deadline) {
                    int status = -1;
                    // status stays -1 if the shell cannot be started, so that counts as no answer.
                    RunOn(Display(), "xdpyinfo >/dev/null 2>&1", &status);
                    if (status == 0) return true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                why = "Xvfb does not answer";
                Stop();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A server that neither ended nor took the number is killed and reaped, so no zombie is
        // left before the next attempt.
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    why = "no Xvfb server could be started";
    return false;
}

// Asks politely with SIGTERM, allows five seconds, then uses SIGKILL; pid_ is reset, so a second
// call does nothing.
void Xvfb::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

// ---- Window manager and silent display --------------------------------------------

bool WindowManager::Installed() { return Exists("/usr/bin/openbox"); }

bool WindowManager::Start(const std::string& display, std::string& why) {
    const pid_t pid = fork();
    if (pid < 0) {
        why = "no process for the window manager";
        return false;
    }
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0), dup2(null, 1), dup2(null, 2);
        setenv("DISPLAY", display.c_str(), 1);
        // No configuration of the user's: Debian's defaults, whoever runs the tests.
        setenv("HOME", "/nonexistent", 1);
        // Together with HOME, this leaves openbox no user configuration to find.
        setenv("XDG_CONFIG_HOME", "/nonexistent", 1);
        execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    // pid_ stays set even if the wait below times out, so Stop still ends the process.
    pid_ = pid;
    // It manages the screen once it names itself on the root window.
    const auto deadline = Clock::now() + Patience;
    while (Clock::now() < deadline) {
        // An early exit is reaped here and reported, rather than waiting out the full deadline.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            why = "openbox ended at start";
            return false;
        }
        // xprop prints a line containing "window id" only once the window manager has set this
        // property on the root window.
        if (RunOn(display, "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
            std::string::npos)
            return true;
        Pause();
    }
    why = "openbox did not take the screen";
    return false;
}

// Blocks until openbox exits, with no time limit.
void WindowManager::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Binds an abstract socket under the first display number from 200 to 299 with no socket file; if
// the bind fails because the abstract name is taken, it closes that socket and tries the next
// number.
bool SilentDisplay::Start(std::string& why) {
    for (int n = 200; n < 300; ++n) {
        if (Exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        // Abstract: the first place Xlib looks, with nothing in the file system.
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        // The length counts the leading NUL and the name but no trailing NUL, because abstract
        // names are length-delimited; for "/tmp/.X11-unix/X200" (19 characters) it is the sun_path
        // offset plus 20.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 8) == 0) {
            socket_ = fd;
            number_ = n;
            return true;
        }
        close(fd);
    }
    why = "no silent display could be set up";
    return false;
}

// Closing the socket also releases the abstract name.
SilentDisplay::~SilentDisplay() {
    if (socket_ >= 0) close(socket_);
}

// Changes directory one component at a time, starting from the root when the path is absolute, and
// skips empty components: "/a//b/" runs chdir on "/", "a" and "b". An empty folder changes nothing
// and succeeds.
bool EnterFolder(const std::string& folder) {
    if (!folder.empty() && folder[0] == '/' && chdir("/") != 0) return false;
    size_t start = 0;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        const std::string part = folder.substr(start, end - start);
        if (!part.empty() && chdir(part.c_str()) != 0) return false;
        start = end + 1;
    }
    return true;
}

// ---- Child --------------------------------------------------------------------

bool Child::Start(const std::string& scenario, const std::string& display,
                  const std::vector<std::string>& extraArgs) {
    int outPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return false;
    // Standard error goes to a temporary file, which Errors reads and the destructor deletes.
    char errTemplate[] = "/tmp/window-test-stderr-XXXXXX";
    const int err = mkstemp(errTemplate);
    if (err < 0) return false;
    errPath_ = errTemplate;
    // By default this test binary runs itself with ChildFlag and the scenario; any other program
    // gets only its own path as argv[0], and extraArgs are appended in both cases.
    std::vector<std::string> args = {"window_tests", ChildFlag, scenario};
    if (program != SelfProgram) args = {program};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        dup2(inPipe[0], 0), dup2(outPipe[1], 1), dup2(err, 2);
        // The child closes the pipe ends it does not use.
        close(inPipe[1]), close(outPipe[0]);
        if (display.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", display.c_str(), 1);
        // Start elsewhere: the layer has to find its own folder.
        if (!EnterFolder(folder)) _exit(126);
        // Exit code 126 above marks a failed folder change, and 127 below marks a failed exec.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its copies of the child's ends, so reading out_ sees end-of-file once the
    // child exits.
    close(err);
    close(inPipe[0]), close(outPipe[1]);
    out_ = outPipe[0];
    in_ = inPipe[1];
    // Ignored for the whole process, so writing to a child that has exited returns an error
    // instead of killing the harness.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

Child::~Child() {
    // status_ is -2 until the child has been reaped, so only a live or unreaped child is killed
    // here.
    if (pid_ > 0 && status_ == -2) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (in_ >= 0) close(in_);
    if (!errPath_.empty()) unlink(errPath_.c_str());
}

// Waits until the deadline for output, appends it to buffer_ and moves every complete line into
// lines_, keeping any partial line for later. Returns false on timeout, end-of-file or error; the
// last two also close out_.
bool Child::ReadMore(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) {
        close(out_);
        out_ = -1;
        return false;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
    // For example, a buffer holding "ab\ncd" yields the line "ab" and keeps "cd".
    for (size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
        lines_.push_back(buffer_.substr(0, end));
        buffer_.erase(0, end + 1);
    }
    return true;
}

// Consumes stored lines in order and returns the first one that starts with prefix. Lines skipped
// on the way stay consumed, so a later call cannot find them. Returns nullopt at the deadline or
// at end-of-file.
std::optional<std::string> Child::WaitForLine(const std::string& prefix, Seconds limit) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    for (;;) {
        while (consumed_ < lines_.size()) {
            const std::string& line = lines_[consumed_++];
            if (line.rfind(prefix, 0) == 0) return line;
        }
        if (!ReadMore(deadline)) return std::nullopt;
    }
}

// Does nothing once CloseInput has run.
void Child::Write(const std::string& bytes) {
    if (in_ >= 0 && write(in_, bytes.data(), bytes.size()) < 0) perror("write to child");
}

// Closing gives the child end-of-file on its standard input.
void Child::CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

// Returns the cached status after the first reap. Otherwise it reports the exit code, 128 plus the
// signal number (137 for SIGKILL), or -1 if it had to kill the child at the deadline.
int Child::WaitForExit(Seconds limit) {
    if (status_ != -2) return status_;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    int status;
    for (;;) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) break;
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            status_ = -1;
            return status_;
        }
        // Keep its output flowing so it can never block on a full pipe.
        if (!ReadMore(std::min(deadline, Clock::now() + std::chrono::milliseconds(10))))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Collects any output left after exit, stopping at end-of-file or after 100 ms with no data.
    while (ReadMore(Clock::now() + std::chrono::milliseconds(100))) {}
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

// The 200 ms wait means a true result shows the child survived at least that long; an exit found
// here is cached in status_.
bool Child::Running() {
    if (status_ != -2) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::string Child::Errors() { return ReadFile(errPath_); }

// ---- X tools ------------------------------------------------------------------

std::string RunOn(const std::string& display, const std::string& command, int* exitStatus) {
    // The display goes in as a shell variable assignment for this one command, and only its
    // standard output is captured.
    const std::string full = "DISPLAY=" + display + " " + command;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    const int status = pclose(pipe);
    // A command killed by a signal reports -1; if popen failed, *exitStatus is left untouched.
    if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// For example, {255, 0, 10} becomes "(255, 0, 10)".
std::string ToString(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Out-of-range points give (-1, -1, -1), which no real pixel can match. Pixels are row-major at 3
// bytes each, so (2, 1) on a 1600-wide shot starts at (1600 + 2) * 3 = 4806.
Rgb Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Screenshot TakeScreenshot(const std::string& display) {
    Screenshot shot;
    // xwd dumps the root window, and ImageMagick converts it to raw 8-bit RGB bytes.
    const std::string data =
        RunOn(display, "xwd -root -silent | " + ImageMagick() + " xwd:- -depth 8 rgb:- 2>/dev/null");
    // Output of any other length, such as from a failed tool, returns the default-constructed
    // shot.
    if (data.size() != static_cast<size_t>(Xvfb::Width) * Xvfb::Height * 3) return shot;
    shot.width = Xvfb::Width;
    shot.height = Xvfb::Height;
    shot.rgb.assign(data.begin(), data.end());
    return shot;
}

void SavePng(const std::string& display, const std::string& path) {
    // No status is checked; a failure just leaves no file.
    RunOn(display, "xwd -root -silent | " + ImageMagick() + " xwd:- png:" + path);
}

// ok is never called on an empty shot. After the deadline the last shot is returned even if ok
// rejected it, so callers must check it again.
Screenshot WaitForScreen(const std::string& display, const std::function<bool(const Screenshot&)>& ok,
                         Seconds limit) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    for (;;) {
        Screenshot shot = TakeScreenshot(display);
        if ((shot.width > 0 && ok(shot)) || Clock::now() > deadline) return shot;
        Pause();
    }
}

std::optional<unsigned long> FindWindow(const std::string& display, const std::string& pattern, Seconds limit) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    for (;;) {
        // The pattern is placed inside single quotes in the shell command.
        const std::string out = RunOn(display, "xdotool search --name '" + pattern + "' 2>/dev/null");
        // stoul stops at the first newline, so only the first matching window id is returned.
        if (!out.empty()) return std::stoul(out);
        if (Clock::now() > deadline) return std::nullopt;
        Pause();
    }
}

// Reads each value that follows its label in the xwininfo output; a missing label gives -1.
Geometry WindowGeometry(const std::string& display, unsigned long window) {
    const std::string out = RunOn(display, "xwininfo -id " + std::to_string(window));
    Geometry g;
    auto field = [&](const std::string& name) {
        const size_t at = out.find(name);
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + name.size());
    };
    g.x = field("Absolute upper-left X:");
    g.y = field("Absolute upper-left Y:");
    g.width = field("Width:");
    g.height = field("Height:");
    return g;
}

Geometry WaitForGeometry(const std::string& display, unsigned long window,
                         const std::function<bool(const Geometry&)>& ok, Seconds limit) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
    for (;;) {
        const Geometry g = WindowGeometry(display, window);
        // As in WaitForScreen, the last geometry is returned at the deadline whether or not ok
        // accepted it.
        if (ok(g) || Clock::now() > deadline) return g;
        Pause();
    }
}

// Subtracts the left and top frame extents, which follow the EWMH order left, right, top, bottom,
// from the client's origin: a client at (105, 130) with extents 5, 5, 25, 5 has its frame corner
// at (100, 105). Without the property, the extents stay 0 and the client corner is returned.
std::pair<int, int> OuterCorner(const std::string& display, unsigned long window) {
    const Geometry g = WindowGeometry(display, window);
    const std::string out = RunOn(display, "xprop -id " + std::to_string(window) + " _NET_FRAME_EXTENTS");
    int left = 0, right = 0, top = 0, bottom = 0;
    const size_t at = out.find(" = ");
    if (at != std::string::npos) std::sscanf(out.c_str() + at + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom);
    return {g.x - left, g.y - top};
}

std::string WindowName(const std::string& display, unsigned long window) {
    std::string out = RunOn(display, "xdotool getwindowname " + std::to_string(window));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool RequestClose(const std::string& display, unsigned long window) {
    // libX11 is loaded at run time, and a missing library or any missing symbol makes the call
    // return false.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr) return false;
    auto openDisplay = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(x11, "XInternAtom"));
    auto sendEvent = reinterpret_cast<decltype(&XSendEvent)>(dlsym(x11, "XSendEvent"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(x11, "XFlush"));
    auto closeDisplay = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
    bool sent = false;
    if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
        if (Display* d = openDisplay(display.c_str())) {
            XEvent event;
            std::memset(&event, 0, sizeof event);
            // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW is the standard way to ask a
            // client to close its window.
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = internAtom(d, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(internAtom(d, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            // With an empty event mask, the X server delivers the event to the client that created
            // the window. sent only reports that the request was accepted, not that the window
            // closed.
            sent = sendEvent(d, window, False, NoEventMask, &event) != 0;
            flush(d);
            closeDisplay(d);
        }
    }
    dlclose(x11);
    return sent;
}

}  // namespace windowtest
