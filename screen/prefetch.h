// Decoding ahead for LoadImage: when the program loads numbered files in order
// ("walk01.png", "walk02.png"), worker threads decode the next few numbers of
// the same name while it goes on, and LoadImage takes a result over when it
// asks for that file and the file is still the one decoded.
#pragma once

#include "screen/internal.h"

#include <cstddef>
#include <memory>
#include <string>

namespace screen {

// The image LoadImage would decode from `fileName` now, when a worker has
// already decoded it from the same, unchanged regular file; else null, and
// LoadImage loads it as always (failures are never handed over, so their
// reports come from the plain load). Also queues the numbers after it.
std::unique_ptr<Image> TakePrefetched(const std::string& fileName);

// For tests and benchmarks.
// Decoding ahead is on by default; off drops everything decoded ahead.
void SetPrefetch(bool on);
// Waits until no file is queued or being decoded.
void WaitForPrefetchIdle();
// How many images TakePrefetched has handed over so far.
size_t PrefetchHandOvers();

}  // namespace screen
