// Pictures to and from the desktop clipboard, as the BMP file bytes of the clipboard's
// bitmaps (see platform/imaging/clipboard_bmp.h for their layout).
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>

#include "platform/imaging/image.h"

// A bitmap owned by whoever holds its handle. Its bits per pixel follow the picture's own
// format: 16 for 16-bit formats, 24 for 24-bit and for palette and grey formats (which have
// no room for their colour table in the clipboard layout), 32 for all others.
struct ClipboardBitmap {
    QImage image;
};
using BitmapHandle = std::unique_ptr<ClipboardBitmap>;

// The clipboard's picture as BMP file bytes; empty when it holds none. Picture files offered
// by other programs come at 32 bits per pixel; of those the owner lists, the first of
// image/bmp (and its x- variants), image/png, image/jpeg that decodes is taken, and only the
// ones tried are asked of the owner. A picture this program put there keeps the bit depth of
// its format. Translucent pixels are drawn over white. The clipboard is only read.
imaging::Bytes ReadClipboardBitmap();

// The same picture as the pixels ReadClipboardBitmap's bytes decode to, as a Format_RGB32
// image, decoded once straight from what the owner gives; a null image when the clipboard
// holds none. This is what a paste loads.
QImage ReadClipboardPicture();

// Puts the picture of `bytes` (any format the decoder reads) on the clipboard in place of
// everything it held; true when the clipboard now holds it. Empty bytes or bytes that are no
// picture give false and leave the clipboard untouched.
bool WriteClipboardBitmap(const imaging::Bytes& bytes);

// The bitmap's BMP file bytes. A null bitmap, or one with no picture, gives the 58 bytes of
// headers with zero width, height and image size.
imaging::Bytes BuildBmpFileBytes(const ClipboardBitmap* bitmap);

// A new bitmap of the picture in `bytes`, stretched to width x height (0 keeps the picture's
// own width or height); null when the bytes are no picture or a size is negative.
BitmapHandle CreateBitmapHandleFromBytes(const imaging::Bytes& bytes, int32_t width,
                                         int32_t height);

// n zero bytes; empty for n of 0 or less, or when memory cannot be had.
imaging::Bytes MakeZeroBytes(int32_t n);
