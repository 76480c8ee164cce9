// The BMP file bytes the clipboard's bitmaps travel as: a 14-byte file header, an info block
// of 44 bytes (a 40-byte info header whose size field says 44, then one zero colour entry),
// and the pixel rows from offset 58, bottom row first, each filled out to a multiple of 4
// bytes. There is no colour table, so the rows hold 16 (5-5-5), 24 or 32 bits per pixel.
#pragma once

#include "platform/imaging/image.h"

namespace imaging {

constexpr uint32_t kClipboardInfoSize = 44;
constexpr uint32_t kClipboardPixelsOffset = 14 + kClipboardInfoSize;  // 58

// The bytes of `image` at `bitsPerPixel` (16, 24 or 32; the fourth byte of a 32-bit pixel is
// 0xFF). An empty image, or any other bit count, gives only the headers: 58 bytes whose
// width, height, planes, bit count and image size are zero. Empty bytes when memory cannot
// be had or the picture is too large for the 32-bit size fields.
Bytes BuildClipboardBmp(const Image& image, int bitsPerPixel);

}  // namespace imaging
