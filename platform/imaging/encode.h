// Encoding pictures into complete image files in memory. Every encoder returns empty bytes
// on failure, never a partial file.
#pragma once

#include "platform/imaging/image.h"

namespace imaging {

Bytes EncodeBmp24(const Image& image);              // uncompressed 24-bit, bottom-up
Bytes EncodeJpeg(const Image& image, int quality);  // quality clamped to 0..100
Bytes EncodePng(const Image& image);
Bytes EncodeGif(const Image& image);                // 256-colour palette (libimagequant)
Bytes EncodeTiff(const Image& image);               // 24-bit RGB, LZW

}  // namespace imaging
