// Turning an image file by any angle about its centre into another file.
#pragma once

#include <cstdint>
#include <string>

// Reads sourcePath, turns the picture by `angle` degrees (positive is clockwise as the
// picture is seen) onto a canvas just large enough to hold it, fills the rest with
// backgroundColour (0x00BBGGRR; always opaque) and writes targetPath with the encoder of
// `format` (1 BMP, 2 JPEG, 3 GIF, 4 TIFF, 5 PNG) when useFormat is true, else with the
// encoder of the source's own file format. Quarter turns move the pixels exactly; other
// angles are drawn antialiased. True when the target was written. A failure writes nothing
// and leaves an existing target as it was; neither file is ever deleted. Needs the running
// session of StartGdiPlus.
bool RotateImageFile(const std::string& sourcePath, const std::string& targetPath, float angle,
                     uint32_t backgroundColour, int format, bool useFormat);
