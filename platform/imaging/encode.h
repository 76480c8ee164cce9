// Encoding pictures into complete image files in memory. Every encoder returns empty bytes
// on failure, never a partial file.
#pragma once

#include <atomic>

#include "platform/imaging/image.h"

namespace imaging {

Bytes EncodeBmp24(const Image& image);              // uncompressed 24-bit, bottom-up
Bytes EncodeJpeg(const Image& image, int quality);  // quality clamped to 0..100
// EncodeJpeg that gives up as soon as the file grows past maxBytes: then empty bytes and
// *tooLarge (when given) true. A file that fits is byte for byte EncodeJpeg's. Setting
// *cancel (when given) from another thread stops the encode early with empty bytes.
Bytes EncodeJpegWithin(const Image& image, int quality, size_t maxBytes, bool* tooLarge,
                       const std::atomic<bool>* cancel = nullptr);
Bytes EncodePng(const Image& image);
Bytes EncodeGif(const Image& image);   // 256-colour palette (libimagequant)
Bytes EncodeTiff(const Image& image);  // 24-bit RGB, LZW

}  // namespace imaging
