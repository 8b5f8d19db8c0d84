// What the parts of the screen layer share with each other (and tests may look
// at). The program itself includes only screen.h.
#pragma once

#include "screen.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace screen {

enum class ImageKind { Text, Palette, Argb32 };

struct Image {
    ImageKind kind = ImageKind::Argb32;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> argb;     // Argb32: width x height, row after row
    std::vector<uint8_t> indices;   // Palette and Text: width x height, row after row
    std::array<uint32_t, 256> palette{};  // Palette: 0xFFRRGGBB entries
    int32_t transparentIndex = -1;  // Palette only; -1 when none
    uint32_t foreground = 0;
    uint32_t background = 0;
    int32_t cursorRow = 1;
    int32_t cursorCol = 1;
    bool cursorHeld = false;        // text ended exactly at the right edge
    int32_t dacIndex = 0;           // palette port read position
    int32_t dacComponent = 0;       // 0 red, 1 green, 2 blue
};

// The image a handle names, or nullptr. Only the program's thread calls these.
Image* FindImage(ImageHandle handle);
// Frees an image; its handle names nothing from then on and is never reused.
// The program never frees one: this is for fuzzers that make images by the million.
void FreeImage(ImageHandle handle);
ImageHandle ScreenHandle();
ImageHandle DestinationHandle();
ImageHandle SourceHandle();

// The standard VGA default palette as 0xFFRRGGBB, and the built-in 8x16 font
// (code c, row r at [c * 16 + r], bit 7 leftmost).
const std::array<uint32_t, 256>& DefaultPalette();
const std::array<uint8_t, 4096>& BuiltInFont();

// Raises RuntimeError `number`: reports it and asks the error decision. Returns
// only when the answer is to go on; the caller then yields its failure result.
void RaiseError(int32_t number, const SrcLoc& loc);
const char* ErrorMessage(int32_t number);
// Whether a RuntimeError has been raised in this run: a run that went on after
// one ends with status 1, not 0. Tests that run several programs in one
// process forget the earlier ones.
bool ErrorRaised();
void ForgetRaisedErrors();

struct ErrorReport {
    int32_t number;
    std::string title;  // "Unhandled Error #<n> - <program>"
    std::string text;   // "Line: <n> (in main module)\n<message>\nContinue?"
};
// Returns true to go on after the failing statement (Yes), false to end (No).
using ErrorDecision = std::function<bool(const ErrorReport&)>;
void SetErrorDecision(ErrorDecision decision);
// The default decision: the window's dialog when there is one, else stderr and No.
bool DefaultErrorDecision(const ErrorReport& report);

// Program-wide data text for ReadDataNumber; resets the read position.
void SetDataText(std::string_view text);
// The argument text CommandLine gives.
void SetCommandLine(int argc, char** argv);
// The program file's name, shown in error titles.
void SetProgramName(std::string name);
const std::string& ProgramName();

// Closes every open file (flushing what was written).
void CloseAllFiles();
// RuntimeError numbers for a failed open (or read) and a failed write, by errno.
int32_t OpenErrorNumber(int error);
int32_t WriteErrorNumber(int error);
// ReadLine gives lines of at most this many bytes (1 GiB); a longer one raises
// RuntimeError 5 and ends the file. Tests lower the limit.
inline constexpr size_t DefaultLineLimit = size_t(1) << 30;
void SetLineLimit(size_t bytes);

// Window side: hand the ScreenImage to the display. Called by SelectScreen
// (always) and, until the first PresentFrame, by drawing operations so the
// window refreshes by itself. Cheap when there is no window.
void PublishScreen();
void MaybeAutoRefresh();
// Shows the report in the window's own dialog: 1 for Yes, 0 for No, -1 when
// there is no window to ask in.
int ShowErrorDialog(const ErrorReport& report);
// Replaces the clock behind TimerSeconds (seconds since local midnight) for
// tests; an empty function restores the real clock.
void SetTimeSource(std::function<double()> secondsSinceMidnight);
// Keys arrive from the window thread.
void PushKey(const std::string& key);
// Ends the process with `status` after closing files and the window; a
// status 0 becomes 1 when a RuntimeError has been raised.
[[noreturn]] void Shutdown(int status);

}  // namespace screen
