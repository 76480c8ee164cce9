/*
 * Turns an unusable image or bit count into a null image with bit count 0, so WriteBmpBytes covers
 * both cases in one call.
 */
#include "platform/imaging/clipboard_bmp.h"

#include "platform/imaging/encode_bmp.h"

namespace imaging {

Bytes BuildClipboardBmp(const Image& image, int bitsPerPixel) {
    const bool described =
        image.complete() && (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32);
    const BmpLayout layout{kClipboardInfoSize, described ? bitsPerPixel : 0, 0};
    return WriteBmpBytes(described ? &image : nullptr, layout);
}

}  // namespace imaging
