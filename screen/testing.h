// Hooks for the screen layer's tests, benchmarks, fuzz targets and the strip
// dump tool: they look at images, decoders and the window's hand-over directly
// (the layer's private headers, reached only through this one) and replace
// what the layer decides or reads by itself. The program never includes this.
#pragma once

#include "screen/decode.h"
#include "screen/internal.h"
#include "screen/prefetch.h"
#include "screen/window_internal.h"

#include <functional>
#include <string_view>

namespace screen {

// Returns true to go on after the failing statement (Yes), false to end (No).
using ErrorDecision = std::function<bool(const ErrorReport&)>;
// Replaces the error decision; an empty function restores the default.
void SetErrorDecision(ErrorDecision decision);
// The default decision: stderr, then the window's dialog when there is one
// (Yes goes on), else No.
bool DefaultErrorDecision(const ErrorReport& report);
// Forgets the RuntimeErrors raised so far, for tests that run several
// programs in one process.
void ForgetRaisedErrors();

// Frees an image; its handle names nothing from then on and is never reused.
// The program never frees one: this is for fuzzers that make images by the million.
void FreeImage(ImageHandle handle);
// Replaces the memory budget of all live images (ImageMemoryBudget) by
// `bytes`; 0 restores the default.
void SetImageMemoryBudget(int64_t bytes);
// Selects no image as screen, destination or source, as at program start.
void ForgetSelectedImages();

// Fast paths of PutImage and of glyph drawing are on by default; tests switch
// them off to compare against the plain per-pixel rule.
void SetFastPaths(bool on);

// Replaces the clock behind TimerSeconds (seconds since local midnight); an
// empty function restores the real clock.
void SetTimeSource(std::function<double()> secondsSinceMidnight);

// ReplaceFile as on a file system without unnamed files: the new file is
// made under a temporary name of its own from the start.
void UseNamedTemporariesOnly(bool on);
// Runs `step` in ReplaceFile once the new file exists, before its bytes are
// written; an empty function runs nothing.
void SetBeforeReplacingWrite(std::function<void()> step);
// Gives ReplaceFile the names it tries for its temporaries (in the new file's
// folder) instead of random ones; an empty function restores those.
void SetTemporaryNames(std::function<std::string()> next);

}  // namespace screen
