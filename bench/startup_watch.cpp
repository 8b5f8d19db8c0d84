// Runs a command and prints the milliseconds from just before its exec until
// a window of the given size is mapped on the display (a top-level window, as
// under a plain X server with no window manager); then ends the command.
//   startup_watch WIDTH HEIGHT -- COMMAND [ARGUMENTS...]
// Exit status 0 when the window came within 20 s, 1 when not, 2 on misuse.
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void End(pid_t child) {
    kill(child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: startup_watch WIDTH HEIGHT -- COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_watch: no display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double start = Now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    std::set<Window> mapped;
    std::set<Window> sized;  // windows whose last known size is the one wanted
    double found = -1;
    while (found < 0 && Now() - start < 20000) {
        if (XPending(display) == 0) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == CreateNotify) {
            if (e.xcreatewindow.width == width && e.xcreatewindow.height == height)
                sized.insert(e.xcreatewindow.window);
        } else if (e.type == ConfigureNotify) {
            const Window w = e.xconfigure.window;
            if (e.xconfigure.width == width && e.xconfigure.height == height) {
                sized.insert(w);
                if (mapped.count(w)) found = Now();
            } else {
                sized.erase(w);
            }
        } else if (e.type == MapNotify) {
            mapped.insert(e.xmap.window);
            if (sized.count(e.xmap.window)) found = Now();
        } else if (e.type == UnmapNotify) {
            mapped.erase(e.xunmap.window);
        }
    }
    End(child);
    if (found < 0) {
        std::fprintf(stderr, "startup_watch: no %d x %d window within 20 s\n", width, height);
        return 1;
    }
    std::printf("%.1f\n", found - start);
    return 0;
}
