// What the window, time and key parts of the screen layer share with each
// other and with their tests.
#pragma once

#include "screen/internal.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace screen {

// ---- Keys -------------------------------------------------------------------
// The bytes ReadKey gives for a GLUT key: `special` false for the keyboard
// callback's character, true for a special-key code. "" for keys we don't pass on.
std::string KeyBytes(bool special, int code);
// Empties the key queue.
void DiscardKeys();
// Waits until a key arrives (and removes it) or the window closes; returns
// false when the window closed.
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

// ---- Window state (window.cpp) ------------------------------------------------
// Program thread: ends the program if the window was closed, and hands the
// screen over when automatic refresh has something waiting.
void CheckWindowEvents();
// Program thread: sleeps until `deadline`, ending the program if the window
// closes meanwhile.
void SleepUntil(std::chrono::steady_clock::time_point deadline);
// Whether the window has been closed (or lost); safe from any thread.
bool WindowClosed();
// Whether GLEW found framebuffer-object support when the window opened.
bool FramebufferObjectsSupported();

}  // namespace screen
