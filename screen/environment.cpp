// The program's environment: the entry, the executable's folder and name, the
// command line, the current directory and the end of the program.
#include "screen/internal.h"
#include "screen/window_internal.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace screen {
namespace {

std::string commandLine;
std::optional<std::string> programName;

// The real path of the running executable, read once; empty with errno's
// reason in `why` when it cannot be read.
const std::string& ExecutablePath(std::string* why = nullptr) {
    static std::string reason;
    static const std::string path = [] {
        std::vector<char> buffer(4096);
        for (;;) {
            const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0) {
                reason = std::strerror(errno);
                return std::string();
            }
            if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
            buffer.resize(buffer.size() * 2);  // may have been cut short
        }
    }();
    if (why != nullptr) *why = reason;
    return path;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program works in its own folder; anywhere else it would read and write
// the caller's files.
bool EnterExecutableFolder(std::string& why) {
    const std::string& exe = ExecutablePath(&why);
    if (exe.empty()) {
        why = "the program's own path cannot be read (" + why + ")";
        return false;
    }
    const size_t slash = exe.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : exe.substr(0, slash);
    if (::chdir(folder.c_str()) != 0) {
        why = "cannot enter the program's folder " + folder + " (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

// Nothing may escape a thread of ours: that would abort without a report.
void ReportEscaped() {
    const char* what = "an unexpected failure";
    try {
        throw;
    } catch (const std::bad_alloc&) {
        what = "out of memory";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), e.what());
        return;
    } catch (...) {}
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), what);
}

// A closed standard descriptor would be taken by the next file opened, and
// every report would be written into that file: /dev/null holds its place.
void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (held < 0) held = ::open("/", O_RDONLY | O_DIRECTORY);  // takes no bytes either way
        if (held > fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

}  // namespace

void SetCommandLine(int argc, char** argv) {
    commandLine.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
}

void SetProgramName(std::string name) { programName = std::move(name); }

// Until it is set, the name of the running executable file.
const std::string& ProgramName() {
    if (!programName) programName = BaseName(ExecutablePath());
    return *programName;
}

[[noreturn]] void Shutdown(int status) {
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) Park();  // another thread is already ending the process
    // Going on after an error does not make the run a success.
    if (status == 0 && ErrorRaised()) status = 1;
    CloseAllFiles();
    // Output that never arrived (a full disk, a closed pipe) is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output could not be written\n", ProgramName().c_str());
        if (status == 0) status = 1;
    }
    std::fflush(stderr);
    // The window goes with the process's display connection; GLUT cannot be
    // stopped from this thread.
    std::_Exit(status);
}

}  // namespace screen

int ScreenMain(int argc, char** argv, void (*entry)(), std::string_view dataText) {
    screen::HoldStandardDescriptors();
    // A reader that went away is a failed write, reported like any other, not
    // the end of the process without a word.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
        screen::SetProgramName(screen::BaseName(programPath));
        screen::SetCommandLine(argc, argv);
        screen::SetDataText(dataText);
        std::string why;
        if (!screen::EnterExecutableFolder(why)) {
            std::fprintf(stderr, "%s: %s\n", screen::ProgramName().c_str(), why.c_str());
            screen::Shutdown(1);
        }
        screen::OpenMailbox();
        std::thread([entry] {
            try {
                entry();
            } catch (...) {
                screen::ReportEscaped();
                screen::Shutdown(1);
            }
            screen::Shutdown(0);
        }).detach();
        screen::RunWindow(programPath);
    } catch (...) {
        screen::ReportEscaped();
        screen::Shutdown(1);
    }
}

std::string CommandLine() { return screen::commandLine; }

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

[[noreturn]] void EndProgram() { screen::Shutdown(0); }

[[noreturn]] void EndAfterKeyPress() {
    static const std::string prompt = "Press any key to continue";
    screen::CloseAllFiles();
    const ImageHandle screenImage = screen::ScreenHandle();
    if (const screen::Image* image = screen::FindImage(screenImage)) {
        // Text goes to the destination image: make the shown image the destination.
        if (screen::DestinationHandle() != screenImage) SelectScreen(screenImage);
        const int32_t lastRow = screen::TextRows(*image);
        // A text screen places by cell, the others by pixel.
        if (image->kind == screen::ImageKind::Text) PrintTextAt(1, lastRow, prompt);
        else PrintTextAt(0, (lastRow - 1) * 16, prompt);
    }
    screen::PublishScreen();
    if (screen::SettledState() == screen::WindowState::Open) {
        screen::CheckWindowEvents();
        // Only a key pressed after the prompt counts.
        screen::DiscardKeys();
        screen::WaitForKey();
        screen::Shutdown(0);
    }
    std::printf("%s\n", prompt.c_str());
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {}
    screen::Shutdown(0);
}
