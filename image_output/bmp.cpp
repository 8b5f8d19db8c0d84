#include "image_output/bmp.h"
