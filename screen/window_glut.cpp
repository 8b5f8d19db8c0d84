// The display thread: a FreeGLUT window with OpenGL textures. It sleeps until
// the X connection or the mailbox's wake-up descriptor has something for it,
// takes over what the program's thread handed in and draws it.
#include "screen/window_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <poll.h>
#include <unistd.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// For XESetWireToEvent; it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace screen {
namespace {

struct Texture {
    GLuint name = 0;
    int32_t width = 0, height = 0;        // picture size
    int32_t texWidth = 0, texHeight = 0;  // allocated size
};

// Everything below belongs to the display thread, except `destroyed`, which
// Xlib's hooks set on it as well.
struct Backend {
    Display* display = nullptr;
    Window window = 0;
    bool npotTextures = true;
    bool fullScreen = false;
    bool enteringFullScreen = false;
    std::pair<int32_t, int32_t> windowedCorner{0, 0};  // outer corner, frame included
    Picture shown;
    Texture picture;
    Texture prescaled;  // the picture at a whole multiple of its size, for sharp scaling
    GLuint prescaleBuffer = 0;
    bool canPrescale = false;
    int32_t screenWidth = 0, screenHeight = 0;
    std::optional<DialogPicture> dialog;
    int pressed = -1;  // dialog button under a press
    Texture dialogTexture;
    int32_t requestedWidth = 0, requestedHeight = 0;
    std::optional<std::pair<int32_t, int32_t>> position;
    bool destroyed = false;  // the window was destroyed from outside
    std::chrono::steady_clock::time_point nextPicture{};
    bool picturePending = false;  // a picture waits for its time
    Bool (*wireToDestroyNotify)(Display*, XEvent*, xEvent*) = nullptr;
};
Backend side;

// Full screen waits this long for the move to the corner to be done; without
// a wake-up descriptor the mailbox is looked at this often.
constexpr int StepMilliseconds = 2;

int32_t NextPowerOfTwo(int32_t n) {
    int32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Binds the texture, allocated for a picture of `width` x `height`.
void Allocate(Texture& texture, int32_t width, int32_t height) {
    if (texture.name == 0) glGenTextures(1, &texture.name);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    if (width != texture.width || height != texture.height) {
        texture.width = width;
        texture.height = height;
        texture.texWidth = side.npotTextures ? width : NextPowerOfTwo(width);
        texture.texHeight = side.npotTextures ? height : NextPowerOfTwo(height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.texWidth, texture.texHeight, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
}

void Upload(Texture& texture, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    Allocate(texture, width, height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
}

void DrawTexture(const Texture& texture, double x, double y, double w, double h, GLint filter = GL_NEAREST) {
    const double s = static_cast<double>(texture.width) / texture.texWidth;
    const double t = static_cast<double>(texture.height) / texture.texHeight;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBegin(GL_QUADS);
    glTexCoord2d(0, 0), glVertex2d(x, y);
    glTexCoord2d(s, 0), glVertex2d(x + w, y);
    glTexCoord2d(s, t), glVertex2d(x + w, y + h);
    glTexCoord2d(0, t), glVertex2d(x, y + h);
    glEnd();
}

// Sets up drawing in pixels of a `w` x `h` target, y down (or up, for a
// texture drawn into, whose first row is then its first row).
void PixelProjection(int w, int h, bool yDown) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (yDown) glOrtho(0, w, h, 0, -1, 1);
    else glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Sharp scaling, the same in full screen and in a window of any size: the
// picture is enlarged by the largest whole factor with nearest sampling
// (every pixel an even block, so bitmap strokes stay alike), and only the
// rest of the way, less than one such step, linearly.
void DrawPictureScaled(const Texture& picture, double x, double y, double w, double h, int ww, int wh) {
    const double scale = w / picture.width;
    const int whole = std::max(1, static_cast<int>(std::floor(scale + 1e-9)));
    if (std::abs(scale - whole) < 1e-9) return DrawTexture(picture, x, y, w, h, GL_NEAREST);
    if (whole == 1 || !side.canPrescale) return DrawTexture(picture, x, y, w, h, GL_LINEAR);
    const int32_t pw = picture.width * whole, ph = picture.height * whole;
    Allocate(side.prescaled, pw, ph);
    glBindFramebuffer(GL_FRAMEBUFFER, side.prescaleBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, side.prescaled.name, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        PixelProjection(pw, ph, false);
        DrawTexture(picture, 0, 0, pw, ph, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    PixelProjection(ww, wh, true);
    if (complete) DrawTexture(side.prescaled, x, y, w, h, GL_LINEAR);
    else DrawTexture(picture, x, y, w, h, GL_LINEAR);
}

// The dialog's corner in the window: centred on the part of the window that
// lies on the screen, so it is seen whatever the window's size and place.
std::pair<int, int> DialogCorner() {
    const Picture& d = side.dialog->picture;
    const int ww = glutGet(GLUT_WINDOW_WIDTH), wh = glutGet(GLUT_WINDOW_HEIGHT);
    int left = 0, top = 0, right = ww, bottom = wh;
    if (!side.fullScreen && side.screenWidth > 0 && side.screenHeight > 0) {
        const int wx = glutGet(GLUT_WINDOW_X), wy = glutGet(GLUT_WINDOW_Y);
        left = std::clamp(-wx, 0, ww);
        top = std::clamp(-wy, 0, wh);
        right = std::clamp(side.screenWidth - wx, left, ww);
        bottom = std::clamp(side.screenHeight - wy, top, wh);
    }
    const auto place = [](int from, int to, int size, int whole) {
        return std::clamp(from + (to - from - size) / 2, 0, std::max(0, whole - size));
    };
    return {place(left, right, d.width, ww), place(top, bottom, d.height, wh)};
}

void OnDisplay() {
    if (side.destroyed) return;
    const int ww = glutGet(GLUT_WINDOW_WIDTH);
    const int wh = glutGet(GLUT_WINDOW_HEIGHT);
    glClearColor(0, 0, 0, 1);
    PixelProjection(ww, wh, true);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);  // alpha is not shown
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const Texture& picture = side.picture;
    if (picture.width > 0 && picture.height > 0) {
        // Keep the picture's shape, as large as the window takes, centred.
        const double scale =
            std::min(static_cast<double>(ww) / picture.width, static_cast<double>(wh) / picture.height);
        const double w = picture.width * scale, h = picture.height * scale;
        DrawPictureScaled(picture, std::floor((ww - w) / 2), std::floor((wh - h) / 2), w, h, ww, wh);
    }
    if (side.dialog) {
        const Picture& d = side.dialog->picture;
        const auto [x, y] = DialogCorner();
        DrawTexture(side.dialogTexture, x, y, d.width, d.height);
    }
    glDisable(GL_TEXTURE_2D);
    glutSwapBuffers();
}

// The size the window should have in window mode.
std::pair<int32_t, int32_t> WantedSize() {
    int32_t w = side.shown.width > 0 ? side.shown.width : 640;
    int32_t h = side.shown.height > 0 ? side.shown.height : 400;
    if (side.dialog) {
        // A dialog never fits on a 16-pixel strip: grow while it is up.
        w = std::max(w, side.dialog->picture.width + 16);
        h = std::max(h, side.dialog->picture.height + 16);
    }
    // Never larger than the screen: X sizes are 16-bit, and a window off the
    // screen shows nothing of it.
    if (side.screenWidth > 0 && side.screenHeight > 0) {
        w = std::min(w, side.screenWidth);
        h = std::min(h, side.screenHeight);
    }
    return {w, h};
}

// Window managers and task bars read the size from the hints, not from the
// window: keep them at the size asked for.
void SetSizeHint(int32_t w, int32_t h) {
    if (side.display == nullptr) return;
    XSizeHints* hints = XAllocSizeHints();
    if (hints == nullptr) return;
    long supplied = 0;
    XGetWMNormalHints(side.display, side.window, hints, &supplied);
    hints->flags |= PSize;
    hints->width = w;
    hints->height = h;
    XSetWMNormalHints(side.display, side.window, hints);
    XFree(hints);
}

void FollowSize(bool force) {
    if (side.fullScreen) return;
    const auto [w, h] = WantedSize();
    if (force || w != side.requestedWidth || h != side.requestedHeight) {
        side.requestedWidth = w;
        side.requestedHeight = h;
        glutReshapeWindow(w, h);
        SetSizeHint(w, h);
    }
}

void ShowDialog(DialogPicture dialog) {
    side.dialog = std::move(dialog);
    side.pressed = -1;
    const Picture& d = side.dialog->picture;
    Upload(side.dialogTexture, d.pixels, d.width, d.height);
    FollowSize(false);
    glutPostRedisplay();
}

void AnswerDialog(int answer) {
    side.dialog.reset();
    {
        std::lock_guard lock(mailbox.mutex);
        mailbox.dialogAnswer = answer;
        mailbox.dialogOpen = false;
    }
    mailbox.changed.notify_all();
    FollowSize(false);
    glutPostRedisplay();
}

// The dialog button under a window position, or -1.
int ButtonAt(int x, int y) {
    const auto [left, top] = DialogCorner();
    return DialogButtonAt(*side.dialog, x - left, y - top);
}

// ---- GLUT callbacks -----------------------------------------------------------

// The window's outer corner on the screen: that of the window manager's frame
// (the ancestor just below the root) when there is one. Moves place that
// corner, so it is what a round trip to full screen must give back.
std::pair<int32_t, int32_t> OuterCorner() {
    Window top = side.window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(side.display, top, &root, &parent, &children, &count)) break;
        if (children != nullptr) XFree(children);
        if (parent == 0 || parent == root) break;
        top = parent;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(side.display, top, &attributes))
        return {glutGet(GLUT_WINDOW_X), glutGet(GLUT_WINDOW_Y)};
    return {attributes.x, attributes.y};
}

void ToggleFullScreen() {
    side.fullScreen = !side.fullScreen;
    if (side.fullScreen) {
        side.windowedCorner = OuterCorner();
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
    if ((key == '\r' || key == '\n') && (glutGetModifiers() & GLUT_ACTIVE_ALT)) {
        ToggleFullScreen();
        return;
    }
    if (side.dialog) {
        if (key == 'y' || key == 'Y') AnswerDialog(1);
        if (key == 'n' || key == 'N') AnswerDialog(0);
        return;
    }
    PushKey(KeyBytes(false, key));
}

void OnSpecial(int key, int, int) {
    if (side.dialog) return;
    PushKey(KeyBytes(true, key));
}

void OnMouse(int button, int state, int x, int y) {
    if (!side.dialog || button != GLUT_LEFT_BUTTON) return;
    const int under = ButtonAt(x, y);
    if (state == GLUT_DOWN) {
        side.pressed = under;
    } else {
        const int pressed = side.pressed;
        side.pressed = -1;
        if (under >= 0 && under == pressed) AnswerDialog(side.dialog->buttons[under].answer);
    }
}

void OnReshape(int, int) { glutPostRedisplay(); }

void OnClose() { SetWindowState(WindowState::Closed); }

// Without a window manager GLUT's full screen keeps the window's offset from
// the screen's corner: go to the corner first, then to full screen a step later.
void EnterFullScreen() {
    side.enteringFullScreen = false;
    if (side.fullScreen) glutFullScreen();
}

// Takes the picture handed in since the last look, under mailbox.mutex; the
// old picture's buffer goes back for the program's thread to reuse.
bool TakePendingPicture() {
    if (!mailbox.pendingFresh) return false;
    std::swap(mailbox.pending.pixels, side.shown.pixels);
    side.shown.width = mailbox.pending.width;
    side.shown.height = mailbox.pending.height;
    mailbox.pendingFresh = false;
    return true;
}

// A new picture is shown at most this often, as a synchronised swap would;
// a faster program's frames in between are never shown (the latest wins).
constexpr auto PictureInterval = std::chrono::microseconds(1000000 / 60);

void ProvokeErrors(bool harmless, bool fatal);

// Takes over what the program's thread has handed in; a picture only when
// one is due.
void TakeMail() {
    const auto now = std::chrono::steady_clock::now();
    const bool pictureDue = now >= side.nextPicture;
    bool freshPicture = false;
    std::optional<std::string> title;
    bool move = false;
    std::optional<DialogPicture> dialog;
    bool provoke = false, provokeFatal = false;
    {
        std::lock_guard lock(mailbox.mutex);
        std::swap(provoke, mailbox.provokeXError);
        std::swap(provokeFatal, mailbox.provokeFatalXError);
        if (pictureDue) freshPicture = TakePendingPicture();
        side.picturePending = mailbox.pendingFresh;
        if (mailbox.titleChanged) {
            title = mailbox.title;
            mailbox.titleChanged = false;
        }
        if (mailbox.positionChanged) {
            side.position = mailbox.position;
            mailbox.positionChanged = false;
            move = true;
        }
        if (mailbox.dialog) {
            dialog = std::move(mailbox.dialog);
            mailbox.dialog.reset();
        }
    }
    if (freshPicture) {
        side.nextPicture = now + PictureInterval;
        if (side.shown.width > 0 && side.shown.height > 0)
            Upload(side.picture, side.shown.pixels, side.shown.width, side.shown.height);
        FollowSize(false);
        glutPostRedisplay();
    }
    if (title) {
        glutSetWindowTitle(title->c_str());
        glutSetIconTitle(title->c_str());  // task bars show this name, not the title
    }
    if (move && !side.fullScreen && side.position) glutPositionWindow(side.position->first, side.position->second);
    if (dialog) ShowDialog(std::move(*dialog));
    if (provoke || provokeFatal) ProvokeErrors(provoke, provokeFatal);
}

// ---- X connection ---------------------------------------------------------------

// FreeGLUT ignores DestroyNotify: see it as Xlib turns it into an event.
Bool OnWireDestroyNotify(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = side.wireToDestroyNotify(display, event, wire);
    if (event->type == DestroyNotify && event->xdestroywindow.window == side.window) side.destroyed = true;
    return keep;
}

// Requests that only place, size, name or show the window: when X refuses
// one the window stays as it was and goes on. Any other (GLX, textures,
// creating windows) leaves a window that cannot be trusted to show frames.
bool ErrorIsHarmless(const XErrorEvent& error) {
    switch (error.request_code) {
    case X_ChangeWindowAttributes:
    case X_MapWindow:
    case X_UnmapWindow:
    case X_ConfigureWindow:
    case X_ChangeProperty:
    case X_DeleteProperty:
    case X_SendEvent:
    case X_SetInputFocus:
    case X_GrabPointer:
    case X_GrabKeyboard:
    case X_WarpPointer: return true;
    default: return false;
    }
}

// Every X error comes here, never to Xlib's handler, which would end the
// process on this thread: one line, then on, or the program's own ending
// with status 1 when the window cannot go on.
int OnXError(Display* display, XErrorEvent* error) {
    // Requests still on their way to a window destroyed from outside fail;
    // that is no news.
    if (side.destroyed) return 0;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    const bool harmless = ErrorIsHarmless(*error);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d)%s\n", ProgramName().c_str(), text, error->request_code,
                 error->minor_code, harmless ? "" : ", the window cannot go on");
    if (!harmless) {
        if (mailbox.state == WindowState::Opening) SetWindowState(WindowState::Failed, text);
        else SetWindowState(WindowState::Lost);
    }
    return 0;
}

// Xlib ends the process when this returns: the program's thread ends it instead.
int OnConnectionLost(Display*) {
    if (mailbox.state == WindowState::Opening) {
        SetWindowState(WindowState::Failed, "the display connection was lost");
    } else {
        std::fprintf(stderr, "%s: the display connection was lost\n", ProgramName().c_str());
        SetWindowState(WindowState::Lost);
    }
    Park();
}

void HookConnection() {
    side.display = glXGetCurrentDisplay();
    side.window = glXGetCurrentDrawable();
    if (side.display == nullptr || side.window == 0) return;
    // Again, in case GLUT set handlers of its own meanwhile.
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnConnectionLost);
    side.wireToDestroyNotify = XESetWireToEvent(side.display, DestroyNotify, OnWireDestroyNotify);
    char name[] = "brevolandis", kind[] = "Brevolandis";
    XClassHint classHint{name, kind};
    XSetClassHint(side.display, side.window, &classHint);
    SetSizeHint(side.requestedWidth, side.requestedHeight);
}

// Testing: a request X refuses, of the harmless kind (a window of width 0)
// or not (freeing a pixmap that does not exist).
void ProvokeErrors(bool harmless, bool fatal) {
    if (harmless) XResizeWindow(side.display, side.window, 0, 0);
    if (fatal) XFreePixmap(side.display, 0x7FFFFFF);
    XSync(side.display, False);
}

// Sleeps until the X connection or the program's thread has something.
void WaitForWork() {
    if (XEventsQueued(side.display, QueuedAfterFlush) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(side.display), POLLIN, 0}, {mailbox.wakeFd, POLLIN, 0}};
    int timeout = side.enteringFullScreen || mailbox.wakeFd < 0 ? StepMilliseconds : -1;
    if (side.picturePending) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(side.nextPicture - std::chrono::steady_clock::now());
        const int wait = static_cast<int>(std::max<int64_t>(0, left.count()));
        timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    poll(fds, 2, timeout);
    uint64_t count;
    (void)!read(mailbox.wakeFd, &count, sizeof count);
}

// Lost connections and FreeGLUT's fatal errors end the run with status 1.
void OnGlutError(const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    if (mailbox.state == WindowState::Opening) {
        SetWindowState(WindowState::Failed, text);
    } else {
        std::fprintf(stderr, "%s: window lost: %s\n", ProgramName().c_str(), text);
        SetWindowState(WindowState::Lost);
    }
    Park();
}

}  // namespace

// ---- Keys -----------------------------------------------------------------------
// GLUT's keys as the bytes ReadKey gives: a character, or NUL and a scan code.
std::string KeyBytes(bool special, int code) {
    auto Extended = [](int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; };
    if (!special) {
        if (code < 0 || code > 255) return "";
        // The X keyboard delivers Delete as the character 127.
        if (code == 127) return Extended(83);
        return std::string(1, static_cast<char>(code));
    }
    if (code >= GLUT_KEY_F1 && code <= GLUT_KEY_F10) return Extended(59 + code - GLUT_KEY_F1);
    switch (code) {
    case GLUT_KEY_F11: return Extended(133);
    case GLUT_KEY_F12: return Extended(134);
    case GLUT_KEY_UP: return Extended(72);
    case GLUT_KEY_DOWN: return Extended(80);
    case GLUT_KEY_LEFT: return Extended(75);
    case GLUT_KEY_RIGHT: return Extended(77);
    case GLUT_KEY_HOME: return Extended(71);
    case GLUT_KEY_END: return Extended(79);
    case GLUT_KEY_PAGE_UP: return Extended(73);
    case GLUT_KEY_PAGE_DOWN: return Extended(81);
    case GLUT_KEY_INSERT: return Extended(82);
    case GLUT_KEY_DELETE: return Extended(83);
    default: return "";  // modifiers alone, Num Lock and the like
    }
}

[[noreturn]] void Park() {
    for (;;) pause();
}

namespace {

// Sleeps until the program has something to show: until then there is a
// display connection but no window.
void WaitUntilWanted() {
    for (;;) {
        {
            std::lock_guard lock(mailbox.mutex);
            if (mailbox.windowWanted && (mailbox.pendingFresh || mailbox.dialog)) return;
        }
        pollfd fd{mailbox.wakeFd, POLLIN, 0};
        poll(&fd, mailbox.wakeFd < 0 ? 0 : 1, mailbox.wakeFd < 0 ? StepMilliseconds : -1);
        uint64_t count;
        (void)!read(mailbox.wakeFd, &count, sizeof count);
    }
}

// Creates the window, mapped once, at the size of the first picture and the
// position then in force.
void OpenWindow() {
    std::string title;
    {
        std::lock_guard lock(mailbox.mutex);
        TakePendingPicture();
        title = mailbox.title.value_or(ProgramName());
        mailbox.titleChanged = false;
        side.position = mailbox.position;
        mailbox.positionChanged = false;
    }
    side.nextPicture = std::chrono::steady_clock::now() + PictureInterval;
    const auto [w, h] = WantedSize();
    side.requestedWidth = w;
    side.requestedHeight = h;
    glutInitWindowSize(w, h);
    if (side.position) glutInitWindowPosition(side.position->first, side.position->second);
    glutCreateWindow(title.c_str());
    HookConnection();

    glewExperimental = GL_TRUE;
    if (glewInit() == GLEW_OK) {
        mailbox.framebufferObjects = GLEW_ARB_framebuffer_object || GLEW_EXT_framebuffer_object;
        side.npotTextures = GLEW_VERSION_2_0 || GLEW_ARB_texture_non_power_of_two;
        side.canPrescale = GLEW_ARB_framebuffer_object || GLEW_VERSION_3_0;
        if (side.canPrescale) glGenFramebuffers(1, &side.prescaleBuffer);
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
    mailbox.windowCreated = true;
}

}  // namespace

[[noreturn]] void RunWindow(const std::string& programPath) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        SetWindowState(WindowState::Failed, "DISPLAY is not set");
        Park();
    }
    // Ours from the first request on: Xlib's own handlers end the process.
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnConnectionLost);
    // A display that accepts and never answers is given up on after a while;
    // one that answers this first look may take its time to give a window.
    if (Display* probe = XOpenDisplay(nullptr)) {
        XCloseDisplay(probe);
        {
            std::lock_guard lock(mailbox.mutex);
            mailbox.displayAnswered = true;
        }
        mailbox.changed.notify_all();
    }
    glutInitErrorFunc(OnGlutError);
    // GLUT takes options such as -display from its arguments: give it none of ours.
    std::string name = programPath.empty() ? std::string("screen") : programPath;
    char* glutArgv[] = {name.data(), nullptr};
    int glutArgc = 1;
    glutInit(&glutArgc, glutArgv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
    side.screenWidth = std::max(0, glutGet(GLUT_SCREEN_WIDTH));
    side.screenHeight = std::max(0, glutGet(GLUT_SCREEN_HEIGHT));
    {
        std::lock_guard lock(mailbox.mutex);
        mailbox.screenWidth = side.screenWidth;
        mailbox.screenHeight = side.screenHeight;
    }
    // The display answers: the program may go on; the window comes with its first frame.
    SetWindowState(WindowState::Open);
    WaitUntilWanted();
    OpenWindow();
    if (side.display == nullptr) {
        SetWindowState(WindowState::Lost);
        Park();
    }
    for (;;) {
        TakeMail();
        if (side.enteringFullScreen) EnterFullScreen();
        glutMainLoopEvent();  // X events, callbacks, posted redisplays
        if (side.destroyed) SetWindowState(WindowState::Closed);
        // The program's thread ends the process at its next look.
        if (WindowClosed()) Park();
        WaitForWork();
    }
}

}  // namespace screen
