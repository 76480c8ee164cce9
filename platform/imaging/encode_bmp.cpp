// The uncompressed 24-bit BMP writer: a 14-byte file header, a 40-byte info header and the
// rows bottom-up, each filled out to a multiple of 4 bytes.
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

}  // namespace

Bytes EncodeBmp24(const Image& image) {
    if (image.empty() ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return {};
    constexpr uint32_t kHeaders = 14 + 40;
    const uint64_t stride = (static_cast<uint64_t>(image.width) * 3 + 3) / 4 * 4;
    const uint64_t imageSize = stride * static_cast<uint64_t>(image.height);
    if (imageSize + kHeaders > UINT32_MAX) return {};  // the size fields are 32 bits

    Bytes out;
    try {
        out.assign(kHeaders + imageSize, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<uint32_t>(out.size()));
    Put32(h + 10, kHeaders);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<uint32_t>(image.width));
    Put32(h + 22, static_cast<uint32_t>(image.height));
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, static_cast<uint32_t>(imageSize));
    Put32(h + 38, 3780);  // 96 dots per inch
    Put32(h + 42, 3780);

    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = out.data() + kHeaders + stride * static_cast<uint64_t>(image.height - 1 - y);
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x, row += 3) {
            const uint32_t p = src[x];
            row[0] = static_cast<uint8_t>(p);
            row[1] = static_cast<uint8_t>(p >> 8);
            row[2] = static_cast<uint8_t>(p >> 16);
        }
    }
    return out;
}

}  // namespace imaging
