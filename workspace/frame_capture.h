// The framed region as the picture shows it: what saving and copying take.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/imaging/image.h"

/// The CaptureFrame.width x height pixels inside the frame as a 24-bit BMP file image, read
/// from the picture on DisplayPanel (so pointer aids drawn on the view, like the pen-size
/// circle, are not in it); white where the frame lies beyond the view. No bytes when the
/// size cannot be had.
std::vector<uint8_t> CaptureFramedRegion();

/// The same pixels as they are, top row first and opaque (what the BMP file image decodes
/// to), for handing on inside the program without the file image; an empty picture when the
/// frame has no width or height or the size cannot be had.
imaging::Image CaptureFramedPixels();
