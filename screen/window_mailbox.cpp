// The hand-over between the program's thread and the display thread. The
// program's thread owns every Image and hands over copies of the screen image
// ("pictures") through the mailbox; the display thread never reads an Image.
#include "screen/window_internal.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace screen {

Mailbox mailbox;

namespace {

using Clock = std::chrono::steady_clock;

// Program thread only.
struct ProgramSide {
    bool autoRefresh = true;
    bool autoRefreshStale = false;
    Clock::time_point lastPublish{};
    std::vector<uint32_t> spare;  // the buffer the next picture is copied into
};
ProgramSide program;

// Drawing calls come in bursts: publish at most this often while refreshing by itself.
constexpr auto AutoRefreshInterval = std::chrono::milliseconds(15);

bool Ended(WindowState state) { return state == WindowState::Closed || state == WindowState::Lost; }

// Whether pictures go anywhere: a window is open or on its way.
bool TakesPictures() {
    const WindowState state = mailbox.state;
    return state == WindowState::Opening || state == WindowState::Open;
}

[[noreturn]] void EndAfterWindowClosed() { Shutdown(mailbox.state == WindowState::Lost ? 1 : 0); }

// Shown size of an image: text screens count cells of 8 x 16 pixels.
std::pair<int32_t, int32_t> ShownSize(const Image& image) {
    if (image.kind == ImageKind::Text) return {image.width * 8, image.height * 16};
    return {image.width, image.height};
}

void FillPicture(const Image& image, std::vector<uint32_t>& out) {
    const auto [width, height] = ShownSize(image);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.resize(count);
    const size_t stored = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    switch (image.kind) {
    case ImageKind::Argb32:
        if (image.argb.size() >= count) std::copy_n(image.argb.begin(), count, out.begin());
        break;
    case ImageKind::Palette:
        if (image.indices.size() < count) break;
        for (size_t i = 0; i < count; ++i) out[i] = image.palette[image.indices[i]];
        break;
    case ImageKind::Text: {
        if (image.indices.size() < stored) break;
        const auto& font = BuiltInFont();
        const uint32_t ink = image.palette[image.foreground & 255];
        const uint32_t paper = image.palette[image.background & 255];
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t code = image.indices[static_cast<size_t>(y / 16) * image.width + x / 8];
                const bool set = font[code * 16 + y % 16] & (0x80 >> (x % 8));
                out[static_cast<size_t>(y) * width + x] = set ? ink : paper;
            }
        }
        break;
    }
    }
}

}  // namespace

void OpenMailbox() {
    mailbox.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard lock(mailbox.mutex);
    mailbox.state = WindowState::Opening;
}

void OpenMailboxWithoutDisplay(bool open) {
    std::lock_guard lock(mailbox.mutex);
    mailbox.state = open ? WindowState::Open : WindowState::NotStarted;
}

void WakeDisplay() {
    if (mailbox.wakeFd < 0) return;
    const uint64_t one = 1;
    // A full counter still wakes the reader: nothing is lost when this fails.
    (void)!write(mailbox.wakeFd, &one, sizeof one);
}

void SetWindowState(WindowState state, const std::string& failure) {
    {
        std::lock_guard lock(mailbox.mutex);
        // An ending is final: a late close does not hide a lost connection.
        if (Ended(mailbox.state)) return;
        mailbox.state = state;
        if (!failure.empty()) mailbox.failure = failure;
    }
    mailbox.changed.notify_all();
    if (Ended(state)) WakeKeyWaiters();
}

WindowState SettledState() {
    std::unique_lock lock(mailbox.mutex);
    mailbox.changed.wait(lock, [] { return mailbox.state != WindowState::Opening; });
    return mailbox.state;
}

bool WindowClosed() { return Ended(mailbox.state); }

bool FramebufferObjectsSupported() { return mailbox.framebufferObjects; }

void PublishScreen() {
    if (!TakesPictures()) return;
    const Image* image = FindImage(ScreenHandle());
    if (image == nullptr || image->width <= 0 || image->height <= 0) return;
    FillPicture(*image, program.spare);
    const auto [width, height] = ShownSize(*image);
    bool waiting;
    {
        std::lock_guard lock(mailbox.mutex);
        waiting = mailbox.pendingFresh;
        // The display thread gives back the buffer it showed before.
        std::swap(mailbox.pending.pixels, program.spare);
        mailbox.pending.width = width;
        mailbox.pending.height = height;
        mailbox.pendingFresh = true;
    }
    // A picture not yet taken has woken the display thread already.
    if (!waiting) WakeDisplay();
    program.autoRefreshStale = false;
    program.lastPublish = Clock::now();
}

void MaybeAutoRefresh() {
    if (!program.autoRefresh || !TakesPictures()) return;
    if (Clock::now() - program.lastPublish >= AutoRefreshInterval) PublishScreen();
    else program.autoRefreshStale = true;
}

void CheckWindowEvents() {
    if (WindowClosed()) EndAfterWindowClosed();
    if (program.autoRefresh && program.autoRefreshStale) PublishScreen();
}

void SleepUntil(Clock::time_point deadline) {
    {
        std::unique_lock lock(mailbox.mutex);
        mailbox.changed.wait_until(lock, deadline, [] { return WindowClosed(); });
    }
    CheckWindowEvents();
}

int ShowErrorDialog(const ErrorReport& report) {
    if (SettledState() != WindowState::Open) return -1;
    if (program.autoRefresh) PublishScreen();
    DialogPicture dialog = DrawErrorDialog(report);
    std::unique_lock lock(mailbox.mutex);
    mailbox.dialog = std::move(dialog);
    mailbox.dialogOpen = true;
    mailbox.dialogAnswer = -1;
    WakeDisplay();
    mailbox.changed.wait(lock, [] { return !mailbox.dialogOpen || WindowClosed(); });
    if (mailbox.dialogOpen) {
        lock.unlock();
        EndAfterWindowClosed();
    }
    return mailbox.dialogAnswer;
}

}  // namespace screen

int32_t WindowExists() {
    screen::CheckWindowEvents();
    std::unique_lock lock(screen::mailbox.mutex);
    switch (screen::mailbox.state.load()) {
    case screen::WindowState::Open: return True;
    case screen::WindowState::Opening:
        lock.unlock();
        std::this_thread::yield();
        return False;
    case screen::WindowState::Closed:
    case screen::WindowState::Lost:
        lock.unlock();
        screen::CheckWindowEvents();
        return False;
    case screen::WindowState::NotStarted:
    case screen::WindowState::Failed: break;
    }
    const std::string why = screen::mailbox.failure;
    lock.unlock();
    std::fprintf(stderr, "%s: no display: the window cannot be opened (%s)\n", screen::ProgramName().c_str(),
                 why.c_str());
    screen::Shutdown(1);
}

void PlaceWindow(int32_t x, int32_t y) {
    {
        std::lock_guard lock(screen::mailbox.mutex);
        screen::mailbox.position = std::make_pair(x, y);
        screen::mailbox.positionChanged = true;
    }
    screen::WakeDisplay();
}

void SetTitle(const std::string& text) {
    {
        std::lock_guard lock(screen::mailbox.mutex);
        screen::mailbox.title = text;
        screen::mailbox.titleChanged = true;
    }
    screen::WakeDisplay();
}

void PresentFrame() {
    screen::CheckWindowEvents();
    screen::program.autoRefresh = false;
    screen::PublishScreen();
}
