// The hand-over between the program's thread and the display thread. The
// program's thread owns every Image and hands over copies of the screen image
// ("pictures") through the mailbox; the display thread never reads an Image.
#include "screen/window_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <tuple>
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
    bool windowWanted = false;
    Clock::time_point lastPublish{};
    bool frameWaiting = false;    // presented and not yet copied
    std::vector<uint32_t> spare;  // the buffer the next picture is copied into
};
ProgramSide program;

// A display that has not answered by then never will (a socket that accepts
// and stays silent): the window is given up on.
constexpr auto OpenPatience = std::chrono::seconds(5);
// How often WindowExists looks while the window opens.
constexpr auto OpeningLook = std::chrono::milliseconds(5);

// Drawing calls come in bursts: publish at most this often while refreshing by itself.
constexpr auto AutoRefreshInterval = std::chrono::milliseconds(15);
// The display shows at most this many pictures a second: presented frames are
// copied no oftener, the ones in between are never copied at all.
constexpr auto PresentInterval = std::chrono::microseconds(1000000 / 60);

bool Ended(WindowState state) { return state == WindowState::Closed || state == WindowState::Lost; }

// Whether pictures go anywhere: a window is open or on its way.
bool TakesPictures() {
    const WindowState state = mailbox.state;
    return state == WindowState::Opening || state == WindowState::Open;
}

[[noreturn]] void EndAfterWindowClosed() { Shutdown(mailbox.state == WindowState::Lost ? 1 : 0); }

// Called with mailbox.mutex held by `lock`.
[[noreturn]] void EndWithoutDisplay(std::unique_lock<std::mutex>& lock) {
    const std::string why = mailbox.failure;
    lock.unlock();
    std::fprintf(stderr, "%s: no display: the window cannot be opened (%s)\n", ProgramName().c_str(), why.c_str());
    Shutdown(1);
}

// Called with mailbox.mutex held: a window still opening after its time has failed.
void GiveUpWhenLate() {
    if (mailbox.state != WindowState::Opening || mailbox.displayAnswered || Clock::now() < mailbox.openDeadline)
        return;
    mailbox.state = WindowState::Failed;
    mailbox.failure = "the display did not answer";
}

// Shown size of an image: text screens count cells of 8 x 16 pixels.
std::pair<int32_t, int32_t> ShownSize(const Image& image) {
    if (image.kind == ImageKind::Text) return {image.width * 8, image.height * 16};
    return {image.width, image.height};
}

// The colour of shown pixel (x, y) of an image.
uint32_t ShownPixel(const Image& image, const uint8_t* font, int32_t x, int32_t y) {
    switch (image.kind) {
    case ImageKind::Argb32: return image.argb[static_cast<size_t>(y) * image.width + x];
    case ImageKind::Palette: return image.palette[image.indices[static_cast<size_t>(y) * image.width + x]];
    case ImageKind::Text: {
        const uint8_t code = image.indices[static_cast<size_t>(y / 16) * image.width + x / 8];
        const bool set = font[code * 16 + y % 16] & (0x80 >> (x % 8));
        return image.palette[(set ? image.foreground : image.background) & 255];
    }
    }
    return 0;
}

// The image as shown, `width` x `height`: a copy when that is its own size,
// else sampled down to it (nearest pixel), reading only the pixels it takes.
void FillPicture(const Image& image, int32_t width, int32_t height, std::vector<uint32_t>& out) {
    const auto [shownWidth, shownHeight] = ShownSize(image);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.resize(count);
    const size_t stored = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if ((image.kind == ImageKind::Argb32 ? image.argb.size() : image.indices.size()) < stored) return;
    if (width == shownWidth && height == shownHeight && image.kind == ImageKind::Argb32) {
        std::copy_n(image.argb.begin(), count, out.begin());
        return;
    }
    const uint8_t* font = BuiltInFont().data();
    std::vector<int32_t> columns(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        columns[x] = static_cast<int32_t>((2 * static_cast<int64_t>(x) + 1) * shownWidth / (2 * width));
    for (int32_t y = 0; y < height; ++y) {
        const auto sy = static_cast<int32_t>((2 * static_cast<int64_t>(y) + 1) * shownHeight / (2 * height));
        uint32_t* row = out.data() + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x) row[x] = ShownPixel(image, font, columns[x], sy);
    }
}

}  // namespace

void OpenMailbox() {
    mailbox.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::lock_guard lock(mailbox.mutex);
    mailbox.state = WindowState::Opening;
    mailbox.openDeadline = Clock::now() + OpenPatience;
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
        // An ending is final: a late close does not hide a lost connection,
        // and a window given up on stays so.
        if (Ended(mailbox.state) || mailbox.state == WindowState::Failed) return;
        mailbox.state = state;
        if (!failure.empty()) mailbox.failure = failure;
    }
    mailbox.changed.notify_all();
    if (Ended(state)) WakeKeyWaiters();
}

WindowState SettledState() {
    std::unique_lock lock(mailbox.mutex);
    const auto settled = [] { return mailbox.state != WindowState::Opening; };
    mailbox.changed.wait_until(lock, mailbox.openDeadline, [&] { return settled() || mailbox.displayAnswered; });
    if (!settled() && !mailbox.displayAnswered) {
        GiveUpWhenLate();
        EndWithoutDisplay(lock);
    }
    // The display answers: the rest of the opening takes the time it takes.
    mailbox.changed.wait(lock, settled);
    return mailbox.state;
}

bool WindowClosed() { return Ended(mailbox.state); }

bool FramebufferObjectsSupported() {
    const auto deadline = Clock::now() + OpenPatience;
    while (program.windowWanted && !mailbox.windowCreated && !WindowClosed() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return mailbox.framebufferObjects;
}

std::pair<int32_t, int32_t> FittedSize(int32_t w, int32_t h, int32_t maxW, int32_t maxH) {
    if (w <= maxW && h <= maxH) return {w, h};
    const double scale = std::min(static_cast<double>(maxW) / w, static_cast<double>(maxH) / h);
    const auto fit = [scale](int32_t n, int32_t most) {
        return std::clamp(static_cast<int32_t>(std::lround(n * scale)), 1, most);
    };
    return {fit(w, maxW), fit(h, maxH)};
}

void PublishScreen() {
    program.frameWaiting = false;
    // Before the program shows anything its screen is a work surface: no copies.
    if (!TakesPictures() || !program.windowWanted) return;
    const Image* image = FindImage(ScreenHandle());
    if (image == nullptr || image->width <= 0 || image->height <= 0) return;
    auto [width, height] = ShownSize(*image);
    int32_t screenWidth, screenHeight;
    {
        std::lock_guard lock(mailbox.mutex);
        screenWidth = mailbox.screenWidth;
        screenHeight = mailbox.screenHeight;
    }
    // The window never outgrows the screen: neither does its picture.
    if (screenWidth > 0 && screenHeight > 0)
        std::tie(width, height) = FittedSize(width, height, screenWidth, screenHeight);
    FillPicture(*image, width, height, program.spare);
    bool waiting;
    {
        std::lock_guard lock(mailbox.mutex);
        mailbox.windowWanted = true;
        waiting = mailbox.pendingFresh;
        // The display thread gives back the buffer it showed before.
        std::swap(mailbox.pending.pixels, program.spare);
        mailbox.pending.width = width;
        mailbox.pending.height = height;
        mailbox.pendingFresh = true;
        ++mailbox.picturesHanded;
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

namespace {

// Copies the frame last presented once its slot has opened and the display
// has taken the picture before.
void PresentWhenDue() {
    if (!program.frameWaiting || Clock::now() - program.lastPublish < PresentInterval) return;
    {
        std::lock_guard lock(mailbox.mutex);
        if (mailbox.pendingFresh) return;
    }
    PublishScreen();
}

void WaitUnlessClosed(Clock::time_point deadline) {
    std::unique_lock lock(mailbox.mutex);
    mailbox.changed.wait_until(lock, deadline, [] { return WindowClosed(); });
}

}  // namespace

void CheckWindowEvents() {
    if (WindowClosed()) EndAfterWindowClosed();
    if (program.autoRefresh && program.autoRefreshStale) PublishScreen();
    PresentWhenDue();
}

void SleepUntil(Clock::time_point deadline) {
    // The window shows the frame last presented while the program pauses: it
    // is copied as soon as its slot opens within the pause.
    if (program.frameWaiting && program.lastPublish + PresentInterval < deadline) {
        WaitUnlessClosed(program.lastPublish + PresentInterval);
        if (!WindowClosed()) PublishScreen();
    }
    WaitUnlessClosed(deadline);
    CheckWindowEvents();
}

void ShowWindow() {
    if (!TakesPictures()) return;
    // A wait for a key or an answer: the frame last presented is what it shows.
    if (program.windowWanted && !program.frameWaiting) return;
    program.windowWanted = true;
    PublishScreen();
}

void ProvokeXError(bool fatal) {
    {
        std::lock_guard lock(mailbox.mutex);
        (fatal ? mailbox.provokeFatalXError : mailbox.provokeXError) = true;
    }
    WakeDisplay();
}

int ShowErrorDialog(const ErrorReport& report) {
    if (SettledState() != WindowState::Open) return -1;
    if (!program.windowWanted) ShowWindow();
    else if (program.autoRefresh || program.frameWaiting) PublishScreen();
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
        // A poll in a loop: sleep between looks rather than spin.
        screen::mailbox.changed.wait_for(lock, screen::OpeningLook,
                                         [] { return screen::mailbox.state != screen::WindowState::Opening; });
        screen::GiveUpWhenLate();
        if (screen::mailbox.state != screen::WindowState::Failed) return False;
        break;
    case screen::WindowState::Closed:
    case screen::WindowState::Lost:
        lock.unlock();
        screen::CheckWindowEvents();
        return False;
    case screen::WindowState::NotStarted:
    case screen::WindowState::Failed: break;
    }
    screen::EndWithoutDisplay(lock);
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
    screen::program.windowWanted = true;
    screen::program.frameWaiting = true;
    screen::PresentWhenDue();
}
