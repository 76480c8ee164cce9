// Turning an image file by any angle about its centre into another file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/imaging/image.h"

class QImage;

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

// What a caller that has just written sourcePath from a picture in memory hands over, so that
// neither file is read back: `source` holds exactly the pixels written to sourcePath, as
// opaque colours (its alpha is not read), and `turned`, when given, receives the canvas that
// was written to targetPath (left empty on failure). The encoder must be chosen by `format`
// (useFormat true), since the source's own file format is not read. `scratchTarget` says
// targetPath is a scratch file of this process: it is still replaced whole, never seen half
// written, but not flushed to disk. Otherwise as above.
struct RotateHandOff {
    const QImage* source = nullptr;
    imaging::Image* turned = nullptr;
    bool scratchTarget = false;
};
bool RotateImageFile(const std::string& sourcePath, const std::string& targetPath, float angle,
                     uint32_t backgroundColour, int format, bool useFormat,
                     const RotateHandOff& handOff);
