#pragma once
#include "screen/screen.h"

#include <string>

// Writes the image as a 24-bit (32-bit image) or 8-bit (palette image) BMP file.
void SaveBmp(ImageHandle image, const std::string& fileName);
