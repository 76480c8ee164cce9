// Pictures in memory and the formats we read and write.
//
// An Image is always 32 bits per pixel, top row first, each pixel a uint32_t 0xAARRGGBB
// (so on little-endian machines the bytes are B, G, R, A: the layout of QImage's
// Format_RGB32 / Format_ARGB32). Decoded pictures are opaque (alpha 0xFF): transparency is
// drawn over white by Decode (DecodeKeepingAlpha keeps it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imaging {

using Bytes = std::vector<uint8_t>;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height entries, row-major, top-down

    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    // Not empty, and holding exactly width x height pixels: a picture the encoders take.
    bool complete() const {
        return !empty() &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Decoders refuse any picture whose pixel buffer would hold more than this many pixels,
// before they allocate it.
constexpr uint64_t kMaxDecodePixels = 256ull * 1024 * 1024;

// True when width x height is a picture we are willing to hold (both > 0, the product
// computed in 64 bits within kMaxDecodePixels).
bool DimensionsAcceptable(int64_t width, int64_t height, uint64_t maxPixels = kMaxDecodePixels);

// Allocates an image of the given size filled with `fill`; empty image when the size is not
// acceptable or memory cannot be had. Never throws.
Image MakeImage(int width, int height, uint32_t fill = 0xFFFFFFFFu);

// An opaque pixel of these channels (each 0..255).
inline uint32_t Opaque(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// One channel drawn over white: c * a + 255 * (1 - a), rounded.
inline uint32_t OverWhite(uint32_t c, uint32_t a) {
    const uint32_t t = c * a + 255u * (255u - a) + 128u;
    return (t + (t >> 8)) >> 8;  // divided by 255, rounded
}

// 0xAARRGGBB with straight alpha -> opaque pixel over white.
inline uint32_t ArgbOverWhite(uint32_t argb) {
    const uint32_t a = argb >> 24;
    if (a == 0xFF) return argb;
    if (a == 0) return 0xFFFFFFFFu;
    return Opaque(OverWhite((argb >> 16) & 0xFF, a), OverWhite((argb >> 8) & 0xFF, a),
                  OverWhite(argb & 0xFF, a));
}

enum class Format { None, Bmp, Jpeg, Png, Gif, Tiff, Ico, Cur, Pcx };

// Recognises a picture by its first bytes, never by a name.
Format SniffFormat(const uint8_t* data, size_t size);

}  // namespace imaging
