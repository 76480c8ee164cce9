#include "platform/imaging/clipboard_bmp.h"

#include <new>

namespace imaging {

namespace {

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

Bytes BuildClipboardBmp(const Image& image, int bitsPerPixel) {
    const bool described =
        !image.empty() && (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) &&
        image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    const uint64_t stride =
        described ? (static_cast<uint64_t>(image.width) * bitsPerPixel + 31) / 32 * 4 : 0;
    const uint64_t imageSize = described ? stride * static_cast<uint64_t>(image.height) : 0;
    if (imageSize + kClipboardPixelsOffset > UINT32_MAX) return {};

    Bytes out;
    try {
        out.assign(kClipboardPixelsOffset + imageSize, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(out.size()));
    Put32(h + 10, kClipboardPixelsOffset);
    Put32(h + 14, kClipboardInfoSize);
    if (!described) return out;
    Put32(h + 18, static_cast<uint32_t>(image.width));
    Put32(h + 22, static_cast<uint32_t>(image.height));
    Put16(h + 26, 1);
    Put16(h + 28, static_cast<uint32_t>(bitsPerPixel));
    Put32(h + 34, static_cast<uint32_t>(imageSize));

    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = out.data() + kClipboardPixelsOffset + stride * static_cast<uint64_t>(image.height - 1 - y);
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = src[x];
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            switch (bitsPerPixel) {
            case 16:
                Put16(row, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                row += 2;
                break;
            case 24:
                row[0] = static_cast<uint8_t>(b), row[1] = static_cast<uint8_t>(g), row[2] = static_cast<uint8_t>(r);
                row += 3;
                break;
            default:
                row[0] = static_cast<uint8_t>(b), row[1] = static_cast<uint8_t>(g), row[2] = static_cast<uint8_t>(r);
                row[3] = 0xFF;
                row += 4;
                break;
            }
        }
    }
    return out;
}

}  // namespace imaging
