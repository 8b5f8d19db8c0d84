// The key queue: filled by the window thread, read by the program's thread.
#include "screen/window_internal.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace screen {
namespace {

std::mutex keyMutex;
std::condition_variable keyArrived;
std::deque<std::string> keyQueue;

}  // namespace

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
