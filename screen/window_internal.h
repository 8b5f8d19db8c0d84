// What the window, time and key parts of the screen layer share with each
// other and with their tests.
//
// Threads. ScreenMain starts the program's thread, which runs the program's
// entry and makes every call of screen/screen.h; the process's first thread
// then becomes the display thread and stays in FreeGLUT (window_glut.cpp)
// until the process ends. The program's thread owns every Image, the file
// table, the text cursors and colours, the error state and the data text; the
// display thread owns the X connection, the GLUT window, its textures and the
// picture it shows, and never reads an Image. They meet only in the Mailbox
// below (window_mailbox.cpp: pictures, which are copies of the screen image,
// the title, the position and the error dialog one way, the window's state and
// the dialog's answer the other, all under its mutex; an eventfd wakes the
// display thread) and in the key queue (keys.cpp: the display thread appends,
// the program's thread takes). Either thread may end the process through
// Shutdown; the first to call it does, a later caller is parked.
#pragma once

#include "screen/internal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace screen {

// ---- Keys -------------------------------------------------------------------
// The bytes ReadKey gives for a GLUT key: `special` false for the keyboard
// callback's character, true for a special-key code. "" for keys we don't pass on.
std::string KeyBytes(bool special, int code);
// Empties the key queue.
void DiscardKeys();
// Shows the window, then waits until a key arrives (and removes it) or the
// window closes; returns false when the window closed.
bool WaitForKey();
// Wakes WaitForKey when the window closes.
void WakeKeyWaiters();

// ---- Time -------------------------------------------------------------------
double SecondsSinceMidnight();
// `seconds` rounded half to even to a multiple of `accuracy`, wrapping at midnight.
double RoundToAccuracy(double seconds, double accuracy);
// `seconds` cut down to a whole number of 1/18.2 s ticks.
float TickSeconds(double seconds);

// LimitRate's slot: the first call records `now`; later calls give the time to
// wait until (never earlier than now) and move the slot.
struct RateSlot {
    bool started = false;
    double slot = 0;  // seconds on a monotonic clock
};
double NextRateSlot(RateSlot& rate, double now, int32_t perSecond);

// ---- The window's state and the hand-over (window_mailbox.cpp) ---------------
enum class WindowState {
    NotStarted,  // ScreenMain has not run (a test calling the layer directly): no window
    Opening,
    Open,
    Failed,  // never opened; the mailbox's `failure` says why
    Closed,  // closed or destroyed: the program ends with status 0
    Lost,    // the display connection broke: the program ends with status 1
};

struct Picture {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row after row
    int32_t width = 0;
    int32_t height = 0;
};

struct DialogButton {
    int32_t x, y, w, h;  // within the dialog picture
    int answer;          // 1 Yes, 0 No
};
struct DialogPicture {
    Picture picture;
    DialogButton buttons[2];
};

// Everything the program's thread hands to the display thread and back,
// guarded by `mutex`; `state` is written under it too and may be read without.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable changed;  // state and dialog answers
    std::atomic<WindowState> state{WindowState::NotStarted};
    std::string failure = "the screen layer was not started";
    Picture pending;
    bool pendingFresh = false;
    uint64_t picturesHanded = 0;  // copies of the screen handed over so far
    std::optional<std::string> title;
    bool titleChanged = false;
    std::optional<std::pair<int32_t, int32_t>> position;
    bool positionChanged = false;
    std::optional<DialogPicture> dialog;  // asked and not yet taken by the display thread
    bool dialogOpen = false;              // asked and not yet answered
    int dialogAnswer = -1;
    std::atomic<bool> framebufferObjects{false};
    std::atomic<bool> windowCreated{false};  // framebufferObjects is known
    int wakeFd = -1;                         // eventfd the display thread waits on besides the X connection
    // Set by the display thread before the state becomes Open: pictures are
    // never made larger than the screen.
    int32_t screenWidth = 0, screenHeight = 0;
    // The program has presented a frame or needs a dialog: the window is
    // created then, never for the start-up work surface.
    bool windowWanted = false;
    bool provokeXError = false;  // testing: a request X refuses
    bool provokeFatalXError = false;
    std::chrono::steady_clock::time_point openDeadline{};  // given up on the display after this
    bool displayAnswered = false;                          // no deadline from then on
};
extern Mailbox mailbox;

// Opens the mailbox for a window about to open (ScreenMain).
void OpenMailbox();
// Program thread: wakes the display thread after a change to the mailbox.
void WakeDisplay();
// Display thread: a new state; wakes every waiter on the program's thread.
void SetWindowState(WindowState state, const std::string& failure = {});
// Waits until the window has been opened or has failed to open; ends the
// program with the "no display" message when the display does not answer in time.
WindowState SettledState();
// Program thread: the window is to be shown now (a dialog, a prompt), with the screen image.
void ShowWindow();
// The largest size within `maxW` x `maxH` with the shape of `w` x `h`; the size
// itself when it fits.
std::pair<int32_t, int32_t> FittedSize(int32_t w, int32_t h, int32_t maxW, int32_t maxH);
// Program thread: ends the program if the window was closed, and hands the
// screen over when automatic refresh has something waiting.
void CheckWindowEvents();
// Program thread: sleeps until `deadline`, ending the program if the window
// closes meanwhile.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
// Whether the window has been closed (or lost); safe from any thread.
bool WindowClosed();
// Whether GLEW found framebuffer-object support when the window opened (it
// waits a moment for a window on its way).
bool FramebufferObjectsSupported();
// For benchmarks and tests: `open` true makes the mailbox take pictures as if
// a window were open, with no display thread to show them; false undoes it.
void OpenMailboxWithoutDisplay(bool open);

// Testing: has the display thread send a request that X refuses; a `fatal`
// one is one the window cannot do without.
void ProvokeXError(bool fatal);

// ---- The FreeGLUT backend (window_glut.cpp): the display thread ---------------
[[noreturn]] void RunWindow(const std::string& programPath);
[[noreturn]] void Park();

// ---- The error dialog (error_dialog.cpp), drawn on the program's thread ---------
DialogPicture DrawErrorDialog(const ErrorReport& report);
// The button under a position relative to the dialog's corner, or -1.
int DialogButtonAt(const DialogPicture& dialog, int32_t x, int32_t y);

}  // namespace screen
