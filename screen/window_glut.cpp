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
    std::pair<int32_t, int32_t> windowedCorner{0, 0};
    Picture shown;
    Texture picture;
    std::optional<DialogPicture> dialog;
    int pressed = -1;  // dialog button under a press
    Texture dialogTexture;
    int32_t requestedWidth = 0, requestedHeight = 0;
    std::optional<std::pair<int32_t, int32_t>> position;
    bool destroyed = false;  // the window was destroyed from outside
    std::chrono::steady_clock::time_point nextPicture{};
    bool picturePending = false;  // a picture waits for its time
    Bool (*wireToDestroyNotify)(Display*, XEvent*, xEvent*) = nullptr;
    int (*xErrorHandler)(Display*, XErrorEvent*) = nullptr;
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

void Upload(Texture& texture, const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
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
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
}

void DrawTexture(const Texture& texture, double x, double y, double w, double h) {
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
    if (side.destroyed) return;
    const int ww = glutGet(GLUT_WINDOW_WIDTH);
    const int wh = glutGet(GLUT_WINDOW_HEIGHT);
    glViewport(0, 0, ww, wh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, ww, wh, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);  // alpha is not shown
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const Texture& picture = side.picture;
    if (picture.width > 0 && picture.height > 0) {
        // Keep the picture's shape. Full screen letterboxes it; a window shows
        // it 1:1 from the corner (larger only while a dialog needs the room).
        double scale = std::min(static_cast<double>(ww) / picture.width, static_cast<double>(wh) / picture.height);
        if (!side.fullScreen) scale = std::min(scale, 1.0);
        const double w = picture.width * scale, h = picture.height * scale;
        const double x = side.fullScreen ? std::floor((ww - w) / 2) : 0;
        const double y = side.fullScreen ? std::floor((wh - h) / 2) : 0;
        DrawTexture(picture, x, y, w, h);
    }
    if (side.dialog) {
        const Picture& d = side.dialog->picture;
        DrawTexture(side.dialogTexture, (ww - d.width) / 2, (wh - d.height) / 2, d.width, d.height);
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
    const Picture& d = side.dialog->picture;
    return DialogButtonAt(*side.dialog, x - (glutGet(GLUT_WINDOW_WIDTH) - d.width) / 2,
                          y - (glutGet(GLUT_WINDOW_HEIGHT) - d.height) / 2);
}

// ---- GLUT callbacks -----------------------------------------------------------

void ToggleFullScreen() {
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

// Takes over what the program's thread has handed in; a picture only when
// one is due.
void TakeMail() {
    const auto now = std::chrono::steady_clock::now();
    const bool pictureDue = now >= side.nextPicture;
    bool freshPicture = false;
    std::optional<std::string> title;
    bool move = false;
    std::optional<DialogPicture> dialog;
    {
        std::lock_guard lock(mailbox.mutex);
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
    if (title) glutSetWindowTitle(title->c_str());
    if (move && !side.fullScreen && side.position) glutPositionWindow(side.position->first, side.position->second);
    if (dialog) ShowDialog(std::move(*dialog));
}

// ---- X connection ---------------------------------------------------------------

// FreeGLUT ignores DestroyNotify: see it as Xlib turns it into an event.
Bool OnWireDestroyNotify(Display* display, XEvent* event, xEvent* wire) {
    const Bool keep = side.wireToDestroyNotify(display, event, wire);
    if (event->type == DestroyNotify && event->xdestroywindow.window == side.window) side.destroyed = true;
    return keep;
}

// Requests still on their way to a window destroyed from outside fail; that
// is no news.
int OnXError(Display* display, XErrorEvent* error) {
    if (side.destroyed) return 0;
    return side.xErrorHandler(display, error);
}

// Xlib ends the process when this returns: the program's thread ends it instead.
int OnConnectionLost(Display*) {
    std::fprintf(stderr, "%s: the display connection was lost\n", ProgramName().c_str());
    SetWindowState(WindowState::Lost);
    Park();
}

void HookConnection() {
    side.display = glXGetCurrentDisplay();
    side.window = glXGetCurrentDrawable();
    if (side.display == nullptr || side.window == 0) return;
    XSetIOErrorHandler(OnConnectionLost);
    side.xErrorHandler = XSetErrorHandler(OnXError);
    side.wireToDestroyNotify = XESetWireToEvent(side.display, DestroyNotify, OnWireDestroyNotify);
    char name[] = "brevolandis", kind[] = "Brevolandis";
    XClassHint classHint{name, kind};
    XSetClassHint(side.display, side.window, &classHint);
    SetSizeHint(side.requestedWidth, side.requestedHeight);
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

[[noreturn]] void Park() {
    for (;;) pause();
}

[[noreturn]] void RunWindow(const std::string& programPath) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        SetWindowState(WindowState::Failed, "DISPLAY is not set");
        Park();
    }
    glutInitErrorFunc(OnGlutError);
    // GLUT takes options such as -display from its arguments: give it none of ours.
    std::string name = programPath.empty() ? std::string("screen") : programPath;
    char* glutArgv[] = {name.data(), nullptr};
    int glutArgc = 1;
    glutInit(&glutArgc, glutArgv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);

    std::string title;
    {
        std::lock_guard lock(mailbox.mutex);
        TakePendingPicture();
        title = mailbox.title.value_or(ProgramName());
        mailbox.titleChanged = false;
        side.position = mailbox.position;
        mailbox.positionChanged = false;
    }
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
    SetWindowState(WindowState::Open);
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
