// Start-up, the window and the program's end.
//
// Two threads: the program's thread runs the entry and owns every Image; the
// main thread runs the GLUT event loop and never reads an Image. The program's
// thread hands over copies of the screen image ("snapshots") under `shared`'s
// lock; the window thread takes them on its timer tick and draws them.
#include "screen/window_internal.h"


#include <GL/glew.h>
#include <GL/freeglut.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace screen {
namespace {

using Clock = std::chrono::steady_clock;

// NotStarted: ScreenMain has not run (a test calling the layer directly): no window.
enum class WindowState { NotStarted, Opening, Open, Failed };

// A copy of the screen image as it is displayed, already expanded to ARGB at its shown size, so
// the window thread never reads an Image.
struct Snapshot {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row after row
    int32_t width = 0;
    int32_t height = 0;
};

// Everything both threads touch, guarded by `mutex`.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;  // state, dialog answers, closing
    WindowState state = WindowState::NotStarted;
    std::string failure = "the screen layer was not started";  // why there is no window
    Snapshot pending;
    // Set by PublishScreen and cleared by TakePendingPicture; a newer publish before the next tick
    // overwrites pending, and the older frame is never drawn.
    bool pendingFresh = false;
    std::optional<std::string> title;
    // OnTick applies the title only while this is set, so an unchanged title is not pushed to GLUT
    // on every tick.
    bool titleChanged = false;
    std::optional<std::pair<int32_t, int32_t>> position;
    bool positionChanged = false;
    // dialogAsked stays true from ShowErrorDialog until AnswerDialog clears it; dialogAnswer -1
    // means not answered yet.
    bool dialogAsked = false;
    ErrorReport dialogReport{};
    int dialogAnswer = -1;
};
Shared shared;

// These flags are read without the mutex by either thread; closed is set only by MarkClosed.
std::atomic<bool> closed{false};
std::atomic<bool> lostWithError{false};
// True until ScreenMain starts the window, and again after Fail; while it is set, PublishScreen
// and MaybeAutoRefresh do nothing.
std::atomic<bool> neverAWindow{true};
std::atomic<bool> framebufferObjects{false};

// ---- Program thread -----------------------------------------------------------

bool autoRefresh = true;
// Set when drawing arrived too soon after the last publish; the next CheckWindowEvents publishes
// it.
bool autoRefreshStale = false;
Clock::time_point lastPublish{};
// FillSnapshot fills this, and PublishScreen swaps it with shared.pending.pixels. Buffers
// therefore circulate between the program thread, pending and side.shown without reallocating once
// they are large enough.
std::vector<uint32_t> spareBuffer;
// Drawing calls come in bursts: publish at most this often while refreshing by itself.
constexpr auto AutoRefreshInterval = std::chrono::milliseconds(15);

// A window lost through a GLUT error ends with status 1, a closed window with 0 (Shutdown may
// still raise it to 1).
[[noreturn]] void EndAfterWindowClosed() { Shutdown(lostWithError ? 1 : 0); }

// Waits until the window has been opened or has failed to open.
WindowState SettledState() {
    std::unique_lock lock(shared.mutex);
    // NotStarted also ends the wait at once, so callers without ScreenMain never block here.
    shared.changed.wait(lock, [] { return shared.state != WindowState::Opening; });
    return shared.state;
}

// Shown size of an image: text screens count cells of 8 x 16 pixels.
std::pair<int32_t, int32_t> ShownSize(const Image& image) {
    // An 80 x 25 text screen is shown as 640 x 400 pixels.
    if (image.kind == ImageKind::Text) return {image.width * 8, image.height * 16};
    return {image.width, image.height};
}

void FillSnapshot(const Image& image, std::vector<uint32_t>& out) {
    const auto [width, height] = ShownSize(image);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // resize keeps the reused buffer's capacity, so a same-sized frame costs no allocation.
    out.resize(count);
    const size_t stored = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    switch (image.kind) {
        case ImageKind::Argb32:
            if (image.argb.size() >= count) std::copy_n(image.argb.begin(), count, out.begin());
            break;
        case ImageKind::Palette:
            if (image.indices.size() < count) break;
            // Each stored index selects a palette entry, so the output is the colour, not the
            // index.
            for (size_t i = 0; i < count; ++i) out[i] = image.palette[image.indices[i]];
            break;
        case ImageKind::Text: {
            if (image.indices.size() < stored) break;
            const auto& font = BuiltInFont();
            // Masking with 255 keeps the colour numbers within a 256-entry palette.
            const uint32_t ink = image.palette[image.foreground & 255];
            const uint32_t paper = image.palette[image.background & 255];
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    // Pixel (13, 20) lies in cell column 13/8 = 1 and row 20/16 = 1; its glyph row
                    // is 20 % 16 = 4 and its bit mask is 0x80 >> 5.
                    const uint8_t code = image.indices[static_cast<size_t>(y / 16) * image.width + x / 8];
                    // Each character has 16 font bytes, one per pixel row, and the highest bit is
                    // the leftmost pixel.
                    const bool set = font[code * 16 + y % 16] & (0x80 >> (x % 8));
                    out[static_cast<size_t>(y) * width + x] = set ? ink : paper;
                }
            }
            break;
        }
    }
}

// ---- Window thread ------------------------------------------------------------

constexpr int TickMilliseconds = 2;

// width and height differ from texWidth and texHeight only when Upload rounds up to powers of two.
struct Texture {
    GLuint name = 0;
    int32_t width = 0, height = 0;        // picture size
    int32_t texWidth = 0, texHeight = 0;  // allocated size
};

struct DialogBox {
    bool active = false;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    struct Button { int32_t x, y, w, h; int answer; } buttons[2]{};
    int pressed = -1;  // button index under a press
    Texture texture;
};

struct WindowSide {
    int window = 0;
    bool npotTextures = true;
    bool fullScreen = false;
    bool enteringFullScreen = false;
    std::pair<int32_t, int32_t> windowedCorner{0, 0};
    Snapshot shown;
    Texture picture;
    DialogBox dialog;
    int32_t requestedWidth = 0, requestedHeight = 0;
    std::optional<std::pair<int32_t, int32_t>> position;
};
WindowSide side;

// For example, 640 gives 1024 and 400 gives 512; n of 1 or less gives 1.
int32_t NextPowerOfTwo(int32_t n) {
    int32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

void Upload(Texture& texture, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    if (texture.name == 0) glGenTextures(1, &texture.name);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    // Storage is reallocated only when the picture size changes; same-sized frames only replace
    // the pixels.
    if (width != texture.width || height != texture.height) {
        texture.width = width;
        texture.height = height;
        texture.texWidth = side.npotTextures ? width : NextPowerOfTwo(width);
        texture.texHeight = side.npotTextures ? height : NextPowerOfTwo(height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A null pointer allocates the padded storage without data; glTexSubImage2D then fills
        // just the picture's top-left part.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.texWidth, texture.texHeight, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The source rows are exactly width pixels long, with no padding between them.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                    pixels.data());
}

void DrawTexture(const Texture& texture, double x, double y, double w, double h) {
    // s and t are the fraction of the padded texture holding the picture; for example, 640 / 1024
    // = 0.625.
    const double s = static_cast<double>(texture.width) / texture.texWidth;
    const double t = static_cast<double>(texture.height) / texture.texHeight;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0), glVertex2d(x, y);
    glTexCoord2d(s, 0), glVertex2d(x + w, y);
    glTexCoord2d(s, t), glVertex2d(x + w, y + h);
    glTexCoord2d(0, t), glVertex2d(x, y + h);
    glEnd();
}

void OnDisplay() {
    const int ww = glutGet(GLUT_WINDOW_WIDTH);
    const int wh = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(0, 0, ww, wh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top edge at 0 makes y grow downward, matching the order of pixel rows.
    glOrtho(0, ww, wh, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);  // alpha is not shown
    glEnable(GL_TEXTURE_2D);
    // REPLACE draws texture colours unchanged, ignoring the current vertex colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const Texture& picture = side.picture;
    if (picture.width > 0 && picture.height > 0) {
        // Keep the picture's shape. Full screen letterboxes it; a window shows
        // it 1:1 from the corner (larger only while a dialog needs the room).
        double scale = std::min(static_cast<double>(ww) / picture.width, static_cast<double>(wh) / picture.height);
        // For a 640 x 400 picture, a 1280 x 800 full screen gives scale 2; a 1280 x 800 window
        // gives min(2, 1) = 1; a 500 x 300 window shrinks it to 0.75.
        if (!side.fullScreen) scale = std::min(scale, 1.0);
        const double w = picture.width * scale, h = picture.height * scale;
        const double x = side.fullScreen ? std::floor((ww - w) / 2) : 0;
        const double y = side.fullScreen ? std::floor((wh - h) / 2) : 0;
        DrawTexture(picture, x, y, w, h);
    }
    const DialogBox& dialog = side.dialog;
    if (dialog.active) {
        // The dialog is always drawn unscaled and centred; ButtonAt uses the same centring to
        // match clicks.
        DrawTexture(dialog.texture, (ww - dialog.width) / 2, (wh - dialog.height) / 2, dialog.width,
                    dialog.height);
    }
    glDisable(GL_TEXTURE_2D);
    glutSwapBuffers();
}

// The size the window should have in window mode.
std::pair<int32_t, int32_t> WantedSize() {
    // Before any picture has arrived, the window opens at 640 x 400.
    int32_t w = side.shown.width > 0 ? side.shown.width : 640;
    int32_t h = side.shown.height > 0 ? side.shown.height : 400;
    if (side.dialog.active) {
        // A dialog never fits on a 16-pixel strip: grow while it is up.
        w = std::max(w, side.dialog.width + 16);
        h = std::max(h, side.dialog.height + 16);
    }
    return {w, h};
}

// The last requested size is remembered, so GLUT is asked to reshape only when the wanted size
// changes or when forced; full screen is left alone.
void FollowSize(bool force) {
    if (side.fullScreen) return;
    const auto [w, h] = WantedSize();
    if (force || w != side.requestedWidth || h != side.requestedHeight) {
        side.requestedWidth = w;
        side.requestedHeight = h;
        glutReshapeWindow(w, h);
    }
}

// ---- The error dialog, drawn with the built-in font ---------------------------

constexpr uint32_t DialogFrame = 0xFF404040;
constexpr uint32_t DialogTitleBar = 0xFF000080;
constexpr uint32_t DialogFace = 0xFFD4D0C8;
constexpr uint32_t DialogButtonFace = 0xFFE8E8E8;
constexpr uint32_t DialogInk = 0xFF000000;
constexpr uint32_t DialogTitleInk = 0xFFFFFFFF;

// The rectangle is clipped to the dialog bitmap, so partly outside boxes are safe to draw.
void FillBox(DialogBox& d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
    for (int32_t j = std::max(0, y); j < std::min(d.height, y + h); ++j)
        for (int32_t i = std::max(0, x); i < std::min(d.width, x + w); ++i) d.pixels[j * d.width + i] = colour;
}

// Characters sit in 8 x 16 cells starting at (x, y); each pixel is clipped separately, so long
// text is cut at the edge.
void DrawLabel(DialogBox& d, int32_t x, int32_t y, const std::string& text, uint32_t ink) {
    const auto& font = BuiltInFont();
    for (size_t k = 0; k < text.size(); ++k) {
        const int code = static_cast<unsigned char>(text[k]);
        for (int r = 0; r < 16; ++r) {
            const uint8_t bits = font[code * 16 + r];
            for (int b = 0; b < 8; ++b) {
                const int32_t px = x + static_cast<int32_t>(k) * 8 + b, py = y + r;
                if ((bits & (0x80 >> b)) && px >= 0 && px < d.width && py >= 0 && py < d.height)
                    d.pixels[py * d.width + px] = ink;
            }
        }
    }
}

// "a\r\nb" gives {"a", "b"}; empty text gives one empty line, and a trailing newline gives a
// trailing empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') lines.emplace_back();
        else if (c != '\r') lines.back() += c;
    }
    return lines;
}

void BuildDialog(const ErrorReport& report) {
    DialogBox& d = side.dialog;
    const std::vector<std::string> lines = SplitLines(report.text);
    size_t longest = 0;
    for (const auto& line : lines) longest = std::max(longest, line.size());
    constexpr int32_t ButtonW = 72, ButtonH = 24, Gap = 24, TitleH = 22, Margin = 16;
    // The widest of title, longest line and button row wins; the button row alone needs 2*72 + 24
    // + 32 = 200 pixels.
    d.width = std::max({static_cast<int32_t>(report.title.size()) * 8 + 2 * 8,
                        static_cast<int32_t>(longest) * 8 + 2 * Margin, 2 * ButtonW + Gap + 2 * Margin});
    const int32_t textTop = TitleH + Margin;
    const int32_t buttonTop = textTop + static_cast<int32_t>(lines.size()) * 16 + Margin;
    // Two text lines give textTop 38, buttonTop 38 + 32 + 16 = 86 and height 86 + 24 + 12 = 122.
    d.height = buttonTop + ButtonH + 12;
    // Filling everything with the frame colour first leaves a 1-pixel border once the face is
    // drawn 1 pixel inside.
    d.pixels.assign(static_cast<size_t>(d.width) * d.height, DialogFrame);
    FillBox(d, 1, 1, d.width - 2, d.height - 2, DialogFace);
    FillBox(d, 1, 1, d.width - 2, TitleH - 1, DialogTitleBar);
    DrawLabel(d, 8, 3, report.title, DialogTitleInk);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawLabel(d, Margin, textTop + static_cast<int32_t>(i) * 16, lines[i], DialogInk);
    const int32_t left = (d.width - (2 * ButtonW + Gap)) / 2;
    // The left button answers 1 and the right one 0, matching the Y and N keys in OnKeyboard.
    d.buttons[0] = {left, buttonTop, ButtonW, ButtonH, 1};
    d.buttons[1] = {left + ButtonW + Gap, buttonTop, ButtonW, ButtonH, 0};
    const char* captions[2] = {"Yes", "No"};
    for (int i = 0; i < 2; ++i) {
        const auto& b = d.buttons[i];
        FillBox(d, b.x, b.y, b.w, b.h, DialogFrame);
        FillBox(d, b.x + 1, b.y + 1, b.w - 2, b.h - 2, DialogButtonFace);
        const std::string caption = captions[i];
        DrawLabel(d, b.x + (b.w - static_cast<int32_t>(caption.size()) * 8) / 2, b.y + (b.h - 16) / 2, caption,
                  DialogInk);
    }
    d.active = true;
    d.pressed = -1;
    Upload(d.texture, d.pixels, d.width, d.height);
    // The window grows, if needed, so that the whole dialog fits with room around it.
    FollowSize(false);
    glutPostRedisplay();
}

// Hides the dialog, then hands the answer to the program thread waiting in ShowErrorDialog;
// clearing dialogAsked keeps OnTick from building it again.
void AnswerDialog(int answer) {
    side.dialog.active = false;
    {
        std::lock_guard lock(shared.mutex);
        shared.dialogAnswer = answer;
        shared.dialogAsked = false;
    }
    shared.changed.notify_all();
    FollowSize(false);
    glutPostRedisplay();
}

// The dialog button under a window position, or -1.
int ButtonAt(int x, int y) {
    const DialogBox& d = side.dialog;
    const int dx = x - (glutGet(GLUT_WINDOW_WIDTH) - d.width) / 2;
    const int dy = y - (glutGet(GLUT_WINDOW_HEIGHT) - d.height) / 2;
    for (int i = 0; i < 2; ++i) {
        const auto& b = d.buttons[i];
        if (dx >= b.x && dx < b.x + b.w && dy >= b.y && dy < b.y + b.h) return i;
    }
    return -1;
}

// ---- GLUT callbacks -----------------------------------------------------------

void ToggleFullScreen() {
    // Three cases: entering moves to the corner and leaves full screen to EnterFullScreen on a
    // later tick; leaving before that tick only moves back; leaving afterwards also restores the
    // size.
    side.fullScreen = !side.fullScreen;
    if (side.fullScreen) {
        side.windowedCorner = {glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y)};
        glutPositionWindow(0, 0);
        side.enteringFullScreen = true;
    } else if (side.enteringFullScreen) {
        side.enteringFullScreen = false;
        glutPositionWindow(side.windowedCorner.first, side.windowedCorner.second);
    } else {
        glutLeaveFullScreen();
        FollowSize(true);
        glutPositionWindow(side.windowedCorner.first, side.windowedCorner.second);
    }
    glutPostRedisplay();
}

void OnKeyboard(unsigned char key, int, int) {
    // Alt+Enter toggles full screen even while a dialog is up.
    if ((key == '\r' || key == '\n') && (glutGetModifiers() & GLUT_ACTIVE_ALT)) {
        ToggleFullScreen();
        return;
    }
    // While the dialog is up it takes every key: Y and N answer it, and all others are dropped.
    if (side.dialog.active) {
        if (key == 'y' || key == 'Y') AnswerDialog(1);
        if (key == 'n' || key == 'N') AnswerDialog(0);
        return;
    }
    PushKey(KeyBytes(false, key));
}

void OnSpecial(int key, int, int) {
    if (side.dialog.active) return;
    PushKey(KeyBytes(true, key));
}

void OnMouse(int button, int state, int x, int y) {
    if (!side.dialog.active || button != GLUT_LEFT_BUTTON) return;
    const int under = ButtonAt(x, y);
    if (state == GLUT_DOWN) {
        side.dialog.pressed = under;
    } else {
        // A click counts only when it is released over the same button it was pressed on.
        if (under >= 0 && under == side.dialog.pressed) AnswerDialog(side.dialog.buttons[under].answer);
        side.dialog.pressed = -1;
    }
}

void OnReshape(int, int) { glutPostRedisplay(); }

void MarkClosed(bool withError) {
    if (withError) lostWithError = true;
    closed = true;
    { std::lock_guard lock(shared.mutex); }
    shared.changed.notify_all();
    WakeKeyWaiters();
}

void OnClose() { MarkClosed(false); }

// Without a window manager GLUT's full screen keeps the window's offset from
// the screen's corner: go to the corner first, then to full screen a tick later.
void EnterFullScreen() {
    side.enteringFullScreen = false;
    if (side.fullScreen) glutFullScreen();
}

// Takes the picture handed in since the last look, under shared.mutex; the old
// picture's buffer goes back for the program's thread to reuse.
bool TakePendingPicture() {
    // The caller must hold shared.mutex.
    if (!shared.pendingFresh) return false;
    std::swap(shared.pending.pixels, side.shown.pixels);
    side.shown.width = shared.pending.width;
    side.shown.height = shared.pending.height;
    shared.pendingFresh = false;
    return true;
}

// Takes over what the program's thread has handed in.
void OnTick(int) {
    // Once the window is closed the tick is not rescheduled, so the timer chain stops here.
    if (closed) return;  // timers outlive the window
    bool freshPicture = false;
    std::optional<std::string> title;
    bool move = false;
    std::optional<ErrorReport> dialog;
    {
        std::lock_guard lock(shared.mutex);
        freshPicture = TakePendingPicture();
        if (shared.titleChanged) {
            title = shared.title;
            shared.titleChanged = false;
        }
        if (shared.positionChanged) {
            side.position = shared.position;
            shared.positionChanged = false;
            move = true;
        }
        // The dialog is built once per request: dialogAsked stays set until it is answered, and
        // active blocks a rebuild.
        if (shared.dialogAsked && !side.dialog.active) dialog = shared.dialogReport;
    }
    if (freshPicture) {
        if (side.shown.width > 0 && side.shown.height > 0)
            Upload(side.picture, side.shown.pixels, side.shown.width, side.shown.height);
        FollowSize(false);
        glutPostRedisplay();
    }
    if (title) glutSetWindowTitle(title->c_str());
    // In full screen a new position is kept in side.position but not applied.
    if (move && !side.fullScreen && side.position) glutPositionWindow(side.position->first, side.position->second);
    if (dialog) BuildDialog(*dialog);
    if (side.enteringFullScreen) EnterFullScreen();
    // GLUT timers fire only once, so each tick schedules the next.
    glutTimerFunc(TickMilliseconds, OnTick, 0);
}

[[noreturn]] void Park() {
    // Blocks this thread for good, so it neither returns into GLUT nor runs further while the
    // program thread decides how the process ends.
    for (;;) pause();
}

void Fail(const std::string& why) {
    neverAWindow = true;
    {
        std::lock_guard lock(shared.mutex);
        shared.state = WindowState::Failed;
        shared.failure = why;
    }
    shared.changed.notify_all();
}

// GLUT ends the process after reporting a fatal error unless the handler
// keeps it; the program's thread goes on and decides the end itself.
void OnGlutError(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    bool opening;
    {
        std::lock_guard lock(shared.mutex);
        opening = shared.state == WindowState::Opening;
    }
    if (opening) {
        Fail(text);
    } else {
        std::fprintf(stderr, "%s: window lost: %s\n", ProgramName().c_str(), text);
        MarkClosed(true);
    }
    Park();
}

[[noreturn]] void RunWindow(const std::string& programPath) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        // Without a display the window thread records the failure and parks; the program thread
        // learns of it through SettledState or WindowExists.
        Fail("DISPLAY is not set");
        Park();
    }
    glutInitErrorFunc(OnGlutError);
    // GLUT takes options such as -display from its arguments: give it none of ours.
    std::string name = programPath.empty() ? std::string("screen") : programPath;
    char* glutArgv[] = {name.data(), nullptr};
    int glutArgc = 1;
    glutInit(&glutArgc, glutArgv);
    // Closing the window makes glutMainLoop return instead of exiting, so MarkClosed below runs.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);

    std::string title;
    {
        std::lock_guard lock(shared.mutex);
        // Picks up a picture, title and position handed in before the window existed, so the first
        // window already has the right size, title and place.
        TakePendingPicture();
        title = shared.title.value_or(ProgramName());
        shared.titleChanged = false;
        side.position = shared.position;
        shared.positionChanged = false;
    }
    const auto [w, h] = WantedSize();
    side.requestedWidth = w;
    side.requestedHeight = h;
    glutInitWindowSize(w, h);
    if (side.position) glutInitWindowPosition(side.position->first, side.position->second);
    side.window = glutCreateWindow(title.c_str());

    glewExperimental = GL_TRUE;
    // On failure, power-of-two textures are assumed and framebuffer objects are left reported as
    // unsupported.
    if (glewInit() == GLEW_OK) {
        framebufferObjects = GLEW_ARB_framebuffer_object || GLEW_EXT_framebuffer_object;
        side.npotTextures = GLEW_VERSION_2_0 || GLEW_ARB_texture_non_power_of_two;
    } else {
        side.npotTextures = false;
    }
    if (side.shown.width > 0 && side.shown.height > 0)
        Upload(side.picture, side.shown.pixels, side.shown.width, side.shown.height);

    glutDisplayFunc(OnDisplay);
    glutReshapeFunc(OnReshape);
    glutKeyboardFunc(OnKeyboard);
    glutSpecialFunc(OnSpecial);
    glutMouseFunc(OnMouse);
    glutCloseFunc(OnClose);
    glutTimerFunc(TickMilliseconds, OnTick, 0);
    {
        std::lock_guard lock(shared.mutex);
        // Open is announced only after every callback and the first tick are in place; this wakes
        // SettledState.
        shared.state = WindowState::Open;
    }
    shared.changed.notify_all();
    glutMainLoop();
    // The window was closed: the program's thread ends at its next look.
    MarkClosed(false);
    Park();
}

void EnterExecutableFolder() {
    std::vector<char> path(4096);
    // readlink does not add a terminator, so only the returned n bytes are used; "/prog" leaves
    // the folder "/".
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return;
    std::string exe(path.data(), static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return;
    const std::string folder = slash == 0 ? "/" : exe.substr(0, slash);
    if (chdir(folder.c_str()) != 0) std::perror("chdir");
}

}  // namespace

bool WindowClosed() { return closed; }

bool FramebufferObjectsSupported() { return framebufferObjects; }

void PublishScreen() {
    // Also does nothing when ScreenMain never ran, because neverAWindow starts out true.
    if (neverAWindow || closed) return;
    const Image* image = FindImage(ScreenHandle());
    if (image == nullptr || image->width <= 0 || image->height <= 0) return;
    FillSnapshot(*image, spareBuffer);
    const auto [width, height] = ShownSize(*image);
    {
        std::lock_guard lock(shared.mutex);
        // The filled buffer is handed over by swap; the program thread gets back whatever buffer
        // pending held.
        std::swap(shared.pending.pixels, spareBuffer);
        shared.pending.width = width;
        shared.pending.height = height;
        shared.pendingFresh = true;
    }
    autoRefreshStale = false;
    lastPublish = Clock::now();
}

// Publishes at most once per interval; drawing in between is only marked stale and shown by the
// next CheckWindowEvents.
void MaybeAutoRefresh() {
    if (!autoRefresh || neverAWindow) return;
    if (Clock::now() - lastPublish >= AutoRefreshInterval) PublishScreen();
    else autoRefreshStale = true;
}

void CheckWindowEvents() {
    // EndAfterWindowClosed does not return, so this line ends the program once the window is gone.
    if (closed) EndAfterWindowClosed();
    if (autoRefresh && autoRefreshStale) PublishScreen();
}

void SleepUntil(Clock::time_point deadline) {
    {
        std::unique_lock lock(shared.mutex);
        // MarkClosed notifies this condition variable, so closing the window cuts the sleep short
        // and the CheckWindowEvents below ends the program.
        shared.changed.wait_until(lock, deadline, [] { return closed.load(); });
    }
    CheckWindowEvents();
}

int ShowErrorDialog(const ErrorReport& report) {
    // Returns -1 when there is no open window, without asking anything.
    if (SettledState() != WindowState::Open || closed) return -1;
    // Publishing first shows the dialog over the latest drawing even when auto refresh had held it
    // back.
    if (autoRefresh) PublishScreen();
    std::unique_lock lock(shared.mutex);
    shared.dialogReport = report;
    shared.dialogAnswer = -1;
    shared.dialogAsked = true;
    // Wakes on an answer from AnswerDialog or on MarkClosed; with no answer, the window is gone
    // and the program ends.
    shared.changed.wait(lock, [] { return shared.dialogAnswer != -1 || closed.load(); });
    if (shared.dialogAnswer == -1) {
        lock.unlock();
        EndAfterWindowClosed();
    }
    return shared.dialogAnswer;
}

[[noreturn]] void Shutdown(int status) {
    static std::atomic<bool> ending{false};
    // Only the first caller goes on to exit; any later caller, on either thread, parks.
    if (ending.exchange(true)) Park();  // another thread is already ending the process
    // Going on after an error does not make the run a success.
    if (status == 0 && ErrorRaised()) status = 1;
    CloseAllFiles();
    std::fflush(stdout);
    std::fflush(stderr);
    // The window goes with the process's display connection; GLUT cannot be
    // stopped from this thread.
    std::_Exit(status);
}

}  // namespace screen

int ScreenMain(int argc, char** argv, void (*entry)(), std::string_view dataText) {
    // The program name is argv[0] after its last slash, and empty when argv[0] is missing.
    const std::string programPath = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    const size_t slash = programPath.rfind('/');
    screen::SetProgramName(slash == std::string::npos ? programPath : programPath.substr(slash + 1));
    screen::SetCommandLine(argc, argv);
    screen::SetDataText(dataText);
    screen::EnterExecutableFolder();
    {
        std::lock_guard lock(screen::shared.mutex);
        // Opening is set before the entry thread starts, so its first SettledState waits for the
        // outcome.
        screen::shared.state = screen::WindowState::Opening;
    }
    screen::neverAWindow = false;
    // The entry runs on a detached thread, and its return ends the process through Shutdown(0);
    // this thread stays in RunWindow, which never returns.
    std::thread([entry] {
        entry();
        screen::Shutdown(0);
    }).detach();
    screen::RunWindow(programPath);
}

// True once the window is open; while it is opening, False after a yield so a caller can poll;
// otherwise reports why and ends with status 1.
int32_t WindowExists() {
    screen::CheckWindowEvents();
    std::unique_lock lock(screen::shared.mutex);
    switch (screen::shared.state) {
        case screen::WindowState::Open:
            return True;
        case screen::WindowState::Opening:
            lock.unlock();
            std::this_thread::yield();
            return False;
        case screen::WindowState::NotStarted:
        case screen::WindowState::Failed:
            break;
    }
    const std::string why = screen::shared.failure;
    lock.unlock();
    std::fprintf(stderr, "%s: no display: the window cannot be opened (%s)\n", screen::ProgramName().c_str(),
                 why.c_str());
    screen::Shutdown(1);
}

// Applied by the window thread on its next tick, and only while not in full screen.
void PlaceWindow(int32_t x, int32_t y) {
    {
        std::lock_guard lock(screen::shared.mutex);
        screen::shared.position = std::make_pair(x, y);
        screen::shared.positionChanged = true;
    }
}

void SetTitle(const std::string& text) {
    std::lock_guard lock(screen::shared.mutex);
    screen::shared.title = text;
    screen::shared.titleChanged = true;
}

void PresentFrame() {
    screen::CheckWindowEvents();
    // Nothing in this file sets autoRefresh back to true, so from here the screen is shown only
    // when PresentFrame is called.
    screen::autoRefresh = false;
    screen::PublishScreen();
}

[[noreturn]] void EndProgram() { screen::Shutdown(0); }

[[noreturn]] void EndAfterKeyPress() {
    static const std::string prompt = "Press any key to continue";
    screen::CloseAllFiles();
    const ImageHandle screenImage = screen::ScreenHandle();
    if (const screen::Image* image = screen::FindImage(screenImage)) {
        // Text goes to the destination image: make the shown image the destination.
        if (screen::DestinationHandle() != screenImage) SelectScreen(screenImage);
        // The prompt goes on the last text row, by cell on text screens; otherwise at pixel y
        // (lastRow - 1) * 16, for example 384 when lastRow is 25.
        const int32_t lastRow = screen::TextRows(*image);
        // A text screen places by cell, the others by pixel.
        if (image->kind == screen::ImageKind::Text) PrintTextAt(1, lastRow, prompt);
        else PrintTextAt(0, (lastRow - 1) * 16, prompt);
    }
    screen::PublishScreen();
    // With an open window the next key in it ends the program; otherwise the prompt goes to
    // standard output and one byte from standard input does.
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
    // The read is retried only when a signal interrupts it; a byte, end of input or any other
    // error ends the wait.
    while (read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR) {
    }
    screen::Shutdown(0);
}
