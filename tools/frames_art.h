// Drawing of the showcase's animation frames: a walking warrior (indexed pixel
// art, written as GIF) and a robot in three loops (anti-aliased RGBA, written
// as PNG). Everything is deterministic: the same frame number always gives the
// same picture.
#pragma once

#include "app/frame_sets.h"

#include <cstdint>
#include <string>
#include <vector>

namespace frames {

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

// HSV with hue in degrees [0, 360), saturation and value in [0, 1].
struct Hsv {
    double h = 0, s = 0, v = 0;
};

int RoundHalfEven(double x);
Hsv RgbToHsv(Rgb8 c);
Rgb8 HsvToRgb(Hsv c);
// Turns the hue by `hueDegrees` round the HSV hue circle and multiplies the
// HSV saturation by `saturationFactor` (0.48 lowers it by 52 percent); value
// stays. Channels are rounded half to even.
Rgb8 TurnColour(Rgb8 c, double hueDegrees, double saturationFactor);

// A palette picture; entry `transparent` is the background.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // row after row
    std::vector<Rgb8> palette;
    int transparent = 0;
};

// 8-bit RGBA, row after row, not premultiplied.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// ---- The warrior ----
inline constexpr int WarriorFrames = 19;
inline constexpr int WarriorWidth = 128;  // drawn size
inline constexpr int WarriorHeight = 112;
inline constexpr int WarriorScale = 3;  // written size 384 x 336

// Frame `frame` (0 to 18) of the walk cycle at the drawn size, base colours.
IndexedImage DrawWarrior(int frame);
IndexedImage ScaleNearest(const IndexedImage& image, int factor);
// The same picture with every palette entry turned.
IndexedImage TurnPalette(const IndexedImage& image, double hueDegrees, double saturationFactor);

// ---- The robot ----
enum class RobotAction { Searching, Pointing, Typing };
inline constexpr int RobotWidth = 360;
inline constexpr int RobotHeight = 300;

// Frame `frame` (0 to frameCount - 1) of the loop.
RgbaImage DrawRobot(RobotAction action, int frame, int frameCount);

// ---- Files ----
// The frame sets as the showcase names them.
using ::FrameSet;
using ::FrameSets;
// prefix + two-digit number + extension, number from 1.
std::string FrameFileName(const FrameSet& set, int number);

RgbaImage ToRgba(const IndexedImage& image);
bool WriteGif(const std::string& path, const IndexedImage& image);
bool WritePng(const std::string& path, const RgbaImage& image);
// Frames in a grid of `columns` over a checkerboard, so transparency shows.
RgbaImage ContactSheet(const std::vector<RgbaImage>& images, int columns);

// Writes all frame files into `folder`; with a non-empty `sheetFolder` also one
// contact sheet per set there. False when a file could not be written.
bool WriteAllFrames(const std::string& folder, const std::string& sheetFolder);

}  // namespace frames
