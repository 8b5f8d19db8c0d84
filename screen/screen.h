// The screen layer: images, pixel rules, text, window and frames, time, keys,
// files, strings and errors. The program is written against these operations
// only. Every operation that can fail takes the caller's source location, so a
// RuntimeError names the caller's line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>

using ImageHandle = int32_t;  // negative for images; -1 means creation or loading failed
using Color32 = uint32_t;     // 0xAARRGGBB
using SrcLoc = std::source_location;

inline constexpr int32_t True = -1;
inline constexpr int32_t False = 0;
inline constexpr char PathSeparator = '/';

// Image kinds for NewImage: 256 a palette image, 32 a 32-bit image, 0 a text screen.
inline constexpr int32_t PaletteMode = 256;
inline constexpr int32_t Argb32Mode = 32;
inline constexpr int32_t TextMode = 0;

// A rectangle given by two corners, both inclusive.
struct Rect {
    int32_t x1, y1, x2, y2;
};

// ---- Start-up ---------------------------------------------------------------
// Makes the executable's folder the current directory, starts the program's
// thread running `entry`, opens the window and runs its event loop on the
// calling (main) thread. `dataText` is the program's data read by ReadDataNumber.
int ScreenMain(int argc, char** argv, void (*entry)(), std::string_view dataText);

// ---- Images and drawing -------------------------------------------------------
// A new image of `mode` (PaletteMode, Argb32Mode, TextMode); -1 when too large or out of memory; 5 for a bad size
// or mode.
ImageHandle NewImage(int32_t width, int32_t height, int32_t mode, SrcLoc loc = SrcLoc::current());
// The file decoded into a new 32-bit image; -1, without an error, when it cannot be read or decoded.
ImageHandle LoadImage(const std::string& fileName, SrcLoc loc = SrcLoc::current());
// The same; a mode other than Argb32Mode raises 5.
ImageHandle LoadImage(const std::string& fileName, int32_t mode, SrcLoc loc = SrcLoc::current());
// Makes the image the screen, destination and source image and hands it to the window.
void SelectScreen(ImageHandle image, SrcLoc loc = SrcLoc::current());
// Makes the image the source image (what ReadPixel reads).
void SelectSource(ImageHandle image, SrcLoc loc = SrcLoc::current());
// The source image's handle.
ImageHandle CurrentSource();
// Width in pixels of the destination image.
int32_t ImageWidth(SrcLoc loc = SrcLoc::current());
// Width in pixels of the image.
int32_t ImageWidth(ImageHandle image, SrcLoc loc = SrcLoc::current());
// Height in pixels of the destination image.
int32_t ImageHeight(SrcLoc loc = SrcLoc::current());
// Height in pixels of the image.
int32_t ImageHeight(ImageHandle image, SrcLoc loc = SrcLoc::current());
// Bytes per pixel: 0 for a text screen, 1 for a palette image, 4 for a 32-bit image.
int32_t PixelSize(ImageHandle image, SrcLoc loc = SrcLoc::current());
// Palette entry `index` (0 to 255) of a palette image, opaque; 5 on a 32-bit image.
Color32 PaletteColor(int32_t index, ImageHandle image, SrcLoc loc = SrcLoc::current());
// The pixels of an image for reading row after row: `argb` (32-bit image) or
// `indices` with its 256-entry `palette` (palette image); nullptrs for a text screen.
struct PixelView {
    int32_t width, height, pixelSize;
    const uint32_t* argb;
    const uint8_t* indices;
    const uint32_t* palette;
};
// The image's pixels as they are now, valid until it changes; 258 for an invalid handle.
PixelView ViewPixels(ImageHandle image, SrcLoc loc = SrcLoc::current());

// Writes one pixel of the destination image by the pixel rule; coordinates round half to even.
void SetPixel(double x, double y, uint32_t colour, SrcLoc loc = SrcLoc::current());
// A pixel of the source image: a Color32 or palette index, -1 outside the image.
int64_t ReadPixel(double x, double y, SrcLoc loc = SrcLoc::current());
// Copies the whole source onto the target rectangle of the destination, clipped (stretched when sizes differ).
void PutImage(Rect target, ImageHandle source, ImageHandle destination, SrcLoc loc = SrcLoc::current());
// Copies the source rectangle onto the target rectangle, clipped to both images (stretched when sizes differ).
void PutImage(Rect target, ImageHandle source, ImageHandle destination, Rect sourceRect,
              SrcLoc loc = SrcLoc::current());
// Fills the destination image with the colour value unblended and puts the text cursor at (1, 1).
void ClearImage(uint32_t colour, SrcLoc loc = SrcLoc::current());
// Palette image: sets its transparent index; 32-bit image: gives every pixel of that RGB alpha 0.
void SetTransparentColor(uint32_t colour, SrcLoc loc = SrcLoc::current());
// The destination image's colour value for red, green, blue (0 to 255 each, clamped).
uint32_t Rgb(int32_t red, int32_t green, int32_t blue, SrcLoc loc = SrcLoc::current());
// The same with alpha; on a palette image alpha 0 gives its transparent index when it has one.
uint32_t Rgba(int32_t red, int32_t green, int32_t blue, int32_t alpha, SrcLoc loc = SrcLoc::current());
// Selects palette entry (index AND 255) of the destination image for ReadDacComponent, from red.
void SetDacReadIndex(int32_t index);
// The next 6-bit component (red, green, blue, then the next entry); 0 without a palette.
int32_t ReadDacComponent();

// ---- Text -------------------------------------------------------------------
// Prints the text at the destination image's text cursor in the built-in font, wrapping and scrolling.
void PrintText(const std::string& text, bool newline, SrcLoc loc = SrcLoc::current());
// Draws the text with its first cell's top-left pixel at (x, y), clipped; the cursor does not move.
void PrintTextAt(int32_t x, int32_t y, const std::string& text, SrcLoc loc = SrcLoc::current());
// Puts the text cursor on a whole cell (5 outside) and ends a hold at the right edge.
void SetTextCursor(int32_t row, int32_t column, SrcLoc loc = SrcLoc::current());
// Sets the destination image's foreground colour (palette images: 0 to 255).
void SetColors(uint32_t foreground, SrcLoc loc = SrcLoc::current());
// Sets its foreground and background colours (palette images: 0 to 255).
void SetColors(uint32_t foreground, uint32_t background, SrcLoc loc = SrcLoc::current());

// ---- Window, frames and time --------------------------------------------------
// True (-1) once the window has been created; False while it is still opening.
// When no window can come (no display, a failed start, or no ScreenMain) it
// does not return: it prints "NAME: no display: the window cannot be opened
// (WHY)" to standard error and ends the program with status 1. A window closed
// since then ends the program too (status 0, or 1 when the display connection
// was lost). So a loop of calls until True always ends.
int32_t WindowExists();
// Moves the window's outer top-left corner to desktop pixel (x, y); nothing in full screen.
void PlaceWindow(int32_t x, int32_t y);
// Sets the window title (kept until the window exists).
void SetTitle(const std::string& text);
// Shows the screen image as it is now; the first call ends automatic refresh.
void PresentFrame();
// Seconds since local midnight, rounded half to even to a multiple of `accuracy`.
double TimerSeconds(double accuracy);
// Seconds since local midnight in steps of 1/18.2 s.
float TimerSeconds();
// Returns after `seconds`; a negative value or one over 2147483.647 raises 5.
void Delay(double seconds, SrcLoc loc = SrcLoc::current());
// Returns no earlier than 1/perSecond s after the previous call's slot.
void LimitRate(int32_t perSecond);

// ---- Input, environment and files -------------------------------------------------
// The next waiting key without waiting: "" when none, one byte, or 0 and a scan code.
std::string ReadKey();
// The program's arguments joined by single blanks; "" when none.
std::string CommandLine();
// The current directory without a trailing separator.
std::string CurrentDirectory();

enum class FileMode { Output, Binary };
// The lowest file number from 1 that is not open.
int32_t UnusedFileNumber();
// Opens the file as `number`: Output creates or empties it, Binary reads and writes (created when missing).
void OpenFile(const std::string& name, FileMode mode, int32_t number, SrcLoc loc = SrcLoc::current());
// Closes the file if it is open.
void CloseFile(int32_t number);
// Writes the bytes at the current position of an open file.
void WriteBytes(int32_t number, const std::string& bytes, SrcLoc loc = SrcLoc::current());
// The next line of a binary-mode file, without its LF or CR LF.
std::string ReadLine(int32_t number, SrcLoc loc = SrcLoc::current());
// True (-1) when a binary-mode file has nothing more to read, else False.
int32_t AtEndOfFile(int32_t number, SrcLoc loc = SrcLoc::current());
// Writes a new file of `size` zero-filled bytes that `fill` completes, then puts it under `name`, never showing
// a part of it (a link there is replaced, not followed); false after raising the RuntimeError for a failure.
bool ReplaceFile(const std::string& name, size_t size, const std::function<void(char*)>& fill,
                 SrcLoc loc = SrcLoc::current());
// The next item of the program's data as a 32-bit integer; 4 past the last.
int32_t ReadDataNumber(SrcLoc loc = SrcLoc::current());

// ---- Program end ------------------------------------------------------------
// Ends the program at once, no prompt: files and window closed; status 1 after a RuntimeError, else 0.
[[noreturn]] void EndProgram();
// Prints "Press any key to continue" on the screen image, waits for a key, then ends the program.
[[noreturn]] void EndAfterKeyPress();

// ---- Errors -------------------------------------------------------------------
// True when lowest <= index <= highest; otherwise raises 9 ("Subscript out of range") and gives false.
bool CheckSubscript(int64_t index, int64_t lowest, int64_t highest, SrcLoc loc = SrcLoc::current());

// ---- Text and numbers -------------------------------------------------------
// A one-byte text of `code` (0 to 255, else 5).
std::string Chr(int32_t code, SrcLoc loc = SrcLoc::current());
// The code of the first byte (5 for an empty text).
int32_t Asc(const std::string& text, SrcLoc loc = SrcLoc::current());
// The first n bytes (n clamped).
std::string Left(const std::string& text, int32_t n);
// The last n bytes (n clamped).
std::string Right(const std::string& text, int32_t n);
// n bytes from position `start` (from 1); a start below 1 or a negative n raises 5.
std::string Mid(const std::string& text, int32_t start, int32_t n, SrcLoc loc = SrcLoc::current());
// Overwrites bytes from position `start` in place, the length kept; a start outside the text raises 5.
void MidAssign(std::string& text, int32_t start, const std::string& replacement, SrcLoc loc = SrcLoc::current());
// The text without leading blanks.
std::string LTrim(const std::string& text);
// a to z made upper case; nothing else changes.
std::string UCase(const std::string& text);
// A to Z made lower case; nothing else changes.
std::string LCase(const std::string& text);
// n copies of the byte `code` (none for a negative n).
std::string StringOf(int32_t n, int32_t code, SrcLoc loc = SrcLoc::current());
// Decimal text, with a leading blank when not negative.
std::string Str(int32_t n);
// The shortest text of a floating value (E notation when very large or small), a leading blank when not negative.
std::string StrFloat(double x);
// The 2 bytes of n, least significant first.
std::string Int16Bytes(int32_t n);
// The 4 bytes of n, least significant first.
std::string Int32Bytes(uint32_t n);
// The nearest integer, halves to even.
int64_t RoundHalfEven(double x);
