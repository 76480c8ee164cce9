// Uncompressed BMP file bytes: the 24-bit BMP writer, and the writer of every BMP layout we
// make (the clipboard's too).
#include "platform/imaging/encode_bmp.h"

#include <bit>
#include <cstring>
#include <new>

#include "platform/imaging/encode.h"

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

// One 24-bit row: `width` pixels as blue, green, red bytes at `row`.
void PackBgrRow(const uint32_t* pixels, int width, uint8_t* row) {
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes stored per pixel, three kept: the fourth is overwritten by the next
        // pixel, so the last pixel of the row goes byte by byte.
        for (; x + 1 < width; ++x, row += 3) std::memcpy(row, &pixels[x], 4);
    }
    for (; x < width; ++x, row += 3) {
        const uint32_t p = pixels[x];
        row[0] = static_cast<uint8_t>(p), row[1] = static_cast<uint8_t>(p >> 8),
        row[2] = static_cast<uint8_t>(p >> 16);
    }
}

// Null rows: only the headers, their picture fields zero.
Bytes WriteBmp(const PixelRows* image, const BmpLayout& layout) {
    const uint32_t offset = 14 + layout.infoSize;
    const int bits = layout.bitsPerPixel;
    const uint64_t stride = image ? (static_cast<uint64_t>(image->width) * bits + 31) / 32 * 4 : 0;
    const uint64_t imageSize = image ? stride * static_cast<uint64_t>(image->height) : 0;
    if (imageSize + offset > UINT32_MAX) return {};  // the size fields are 32 bits

    Bytes out;
    try {
        out.assign(offset + imageSize, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(out.size()));
    Put32(h + 10, offset);
    Put32(h + 14, layout.infoSize);
    if (!image) return out;
    Put32(h + 18, static_cast<uint32_t>(image->width));
    Put32(h + 22, static_cast<uint32_t>(image->height));
    Put16(h + 26, 1);
    Put16(h + 28, static_cast<uint32_t>(bits));
    Put32(h + 34, static_cast<uint32_t>(imageSize));
    Put32(h + 38, layout.pelsPerMeter);
    Put32(h + 42, layout.pelsPerMeter);

    for (int y = 0; y < image->height; ++y) {
        uint8_t* row = out.data() + offset + stride * static_cast<uint64_t>(image->height - 1 - y);
        const uint32_t* src = image->pixels + static_cast<size_t>(y) * image->stride;
        if (bits == 24) {
            PackBgrRow(src, image->width, row);
            continue;
        }
        for (int x = 0; x < image->width; ++x) {
            const uint32_t p = src[x];
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            switch (bits) {
            case 16:
                Put16(row, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                row += 2;
                break;
            default:
                row[0] = static_cast<uint8_t>(b), row[1] = static_cast<uint8_t>(g),
                row[2] = static_cast<uint8_t>(r);
                row[3] = 0xFF;
                row += 4;
                break;
            }
        }
    }
    return out;
}

}  // namespace

Bytes WriteBmpBytes(const Image* image, const BmpLayout& layout) {
    if (!image) return WriteBmp(nullptr, layout);
    const PixelRows rows{image->width, image->height, image->pixels.data(),
                         static_cast<size_t>(image->width)};
    return WriteBmp(&rows, layout);
}

Bytes WriteBmpBytes(const PixelRows& rows, const BmpLayout& layout) {
    return WriteBmp(&rows, layout);
}

Bytes EncodeBmp24(const Image& image) {
    if (!image.complete()) return {};
    return WriteBmpBytes(&image, BmpLayout{40, 24, 3780});  // 96 dots per inch
}

}  // namespace imaging
