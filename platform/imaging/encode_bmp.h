// The one writer of uncompressed BMP file bytes, shared by the 24-bit BMP encoder and the
// clipboard's bitmap layout: a 14-byte file header, an info block of `infoSize` bytes (a
// 40-byte info header whose size field says infoSize, the rest zero) and the pixel rows from
// offset 14 + infoSize, bottom row first, each filled out to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging/image.h"

namespace imaging {

struct BmpLayout {
    uint32_t infoSize = 40;     // 40 for a file, 44 in the clipboard's layout
    int bitsPerPixel = 24;      // 16 (5-5-5), 24 or 32 (the fourth byte 0xFF)
    uint32_t pelsPerMeter = 0;  // both resolution fields
};

// The BMP file bytes of `image` in `layout`. A null image gives only the headers, whose
// width, height, planes, bit count, image size and resolutions are zero. The caller sees to
// it that an image given is not empty, holds width x height pixels and that the bit count is
// one of the three. Empty bytes when memory cannot be had or the file would be too large for
// the 32-bit size fields.
Bytes WriteBmpBytes(const Image* image, const BmpLayout& layout);

// Pixels read where they lie: `height` rows of `width` pixels (0xAARRGGBB, top row first),
// each row `stride` pixels after the one before (a QImage's Format_RGB32 scan lines).
struct PixelRows {
    int width = 0;
    int height = 0;
    const uint32_t* pixels = nullptr;
    size_t stride = 0;
};

// The BMP file bytes of those pixels in `layout`, as above; 0 x 0 rows give the headers with
// planes and bit count filled in and no rows.
Bytes WriteBmpBytes(const PixelRows& rows, const BmpLayout& layout);

}  // namespace imaging
