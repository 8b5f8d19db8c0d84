// The key queue: filled by the window thread, read by the program's thread.
#include "screen/window_internal.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <GL/freeglut.h>

namespace screen {
namespace {

std::mutex keyMutex;
std::condition_variable keyArrived;
std::deque<std::string> keyQueue;

std::string Extended(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

}  // namespace

std::string KeyBytes(bool special, int code) {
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

void PushKey(const std::string& key) {
    if (key.empty()) return;
    {
        std::lock_guard lock(keyMutex);
        keyQueue.push_back(key);
    }
    keyArrived.notify_all();
}

void DiscardKeys() {
    std::lock_guard lock(keyMutex);
    keyQueue.clear();
}

bool WaitForKey() {
    // A key is asked for: the window has to be there to take it.
    ShowWindow();
    std::unique_lock lock(keyMutex);
    keyArrived.wait(lock, [] { return !keyQueue.empty() || WindowClosed(); });
    if (keyQueue.empty()) return false;
    keyQueue.pop_front();
    return true;
}

void WakeKeyWaiters() {
    // Taking the lock orders the wake-up after the waiter's last look.
    { std::lock_guard lock(keyMutex); }
    keyArrived.notify_all();
}

}  // namespace screen

std::string ReadKey() {
    screen::CheckWindowEvents();
    std::lock_guard lock(screen::keyMutex);
    if (screen::keyQueue.empty()) return "";
    std::string key = std::move(screen::keyQueue.front());
    screen::keyQueue.pop_front();
    return key;
}
