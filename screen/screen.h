// The screen layer: images, pixel rules, text, window and frames, time, keys,
// files, strings and errors. The program is written against these operations
// only. Every operation that can fail takes the caller's source location, so a
// RuntimeError names the caller's line.
#pragma once

#include <cstdint>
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
ImageHandle NewImage(int32_t width, int32_t height, int32_t mode, SrcLoc loc = SrcLoc::current());
ImageHandle LoadImage(const std::string& fileName, SrcLoc loc = SrcLoc::current());
ImageHandle LoadImage(const std::string& fileName, int32_t mode, SrcLoc loc = SrcLoc::current());
void SelectScreen(ImageHandle image, SrcLoc loc = SrcLoc::current());
void SelectSource(ImageHandle image, SrcLoc loc = SrcLoc::current());
ImageHandle CurrentSource();
int32_t ImageWidth(SrcLoc loc = SrcLoc::current());
int32_t ImageWidth(ImageHandle image, SrcLoc loc = SrcLoc::current());
int32_t ImageHeight(SrcLoc loc = SrcLoc::current());
int32_t ImageHeight(ImageHandle image, SrcLoc loc = SrcLoc::current());
int32_t PixelSize(ImageHandle image, SrcLoc loc = SrcLoc::current());
Color32 PaletteColor(int32_t index, ImageHandle image, SrcLoc loc = SrcLoc::current());

void SetPixel(double x, double y, uint32_t colour, SrcLoc loc = SrcLoc::current());
// A Color32 or PaletteIndex, -1 outside the image.
int64_t ReadPixel(double x, double y, SrcLoc loc = SrcLoc::current());
void PutImage(Rect target, ImageHandle source, ImageHandle destination, SrcLoc loc = SrcLoc::current());
void PutImage(Rect target, ImageHandle source, ImageHandle destination, Rect sourceRect,
              SrcLoc loc = SrcLoc::current());
void ClearImage(uint32_t colour, SrcLoc loc = SrcLoc::current());
void SetTransparentColor(uint32_t colour, SrcLoc loc = SrcLoc::current());
uint32_t Rgb(int32_t red, int32_t green, int32_t blue, SrcLoc loc = SrcLoc::current());
uint32_t Rgba(int32_t red, int32_t green, int32_t blue, int32_t alpha, SrcLoc loc = SrcLoc::current());
void SetDacReadIndex(int32_t index);
int32_t ReadDacComponent();

// ---- Text -------------------------------------------------------------------
void PrintText(const std::string& text, bool newline, SrcLoc loc = SrcLoc::current());
void PrintTextAt(int32_t x, int32_t y, const std::string& text, SrcLoc loc = SrcLoc::current());
void SetTextCursor(int32_t row, int32_t column, SrcLoc loc = SrcLoc::current());
void SetColors(uint32_t foreground, SrcLoc loc = SrcLoc::current());
void SetColors(uint32_t foreground, uint32_t background, SrcLoc loc = SrcLoc::current());

// ---- Window, frames and time --------------------------------------------------
int32_t WindowExists();
void PlaceWindow(int32_t x, int32_t y);
void SetTitle(const std::string& text);
void PresentFrame();
double TimerSeconds(double accuracy);
float TimerSeconds();
void Delay(double seconds, SrcLoc loc = SrcLoc::current());
void LimitRate(int32_t perSecond);

// ---- Input, environment and files -------------------------------------------------
std::string ReadKey();
std::string CommandLine();
std::string CurrentDirectory();

enum class FileMode { Output, Binary };
int32_t UnusedFileNumber();
void OpenFile(const std::string& name, FileMode mode, int32_t number, SrcLoc loc = SrcLoc::current());
void CloseFile(int32_t number);
void WriteBytes(int32_t number, const std::string& bytes, SrcLoc loc = SrcLoc::current());
std::string ReadLine(int32_t number, SrcLoc loc = SrcLoc::current());
int32_t AtEndOfFile(int32_t number, SrcLoc loc = SrcLoc::current());
int32_t ReadDataNumber(SrcLoc loc = SrcLoc::current());

// ---- Program end ------------------------------------------------------------
[[noreturn]] void EndProgram();
[[noreturn]] void EndAfterKeyPress();

// ---- Text and numbers -------------------------------------------------------
std::string Chr(int32_t code, SrcLoc loc = SrcLoc::current());
int32_t Asc(const std::string& text, SrcLoc loc = SrcLoc::current());
std::string Left(const std::string& text, int32_t n);
std::string Right(const std::string& text, int32_t n);
std::string Mid(const std::string& text, int32_t start, int32_t n, SrcLoc loc = SrcLoc::current());
void MidAssign(std::string& text, int32_t start, const std::string& replacement,
               SrcLoc loc = SrcLoc::current());
std::string LTrim(const std::string& text);
std::string UCase(const std::string& text);
std::string LCase(const std::string& text);
std::string StringOf(int32_t n, int32_t code, SrcLoc loc = SrcLoc::current());
std::string Str(int32_t n);
std::string StrFloat(double x);
std::string Int16Bytes(int32_t n);
std::string Int32Bytes(uint32_t n);
int64_t RoundHalfEven(double x);
