// Pictures in memory and the formats we read and write.
//
// An Image is always 32 bits per pixel, top row first, each pixel a uint32_t 0xAARRGGBB
// (so on little-endian machines the bytes are B, G, R, A: the layout of QImage's
// Format_RGB32 / Format_ARGB32). Decoded pictures are opaque (alpha 0xFF): transparency is
// drawn over white by the decoders.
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

enum class Format { None, Bmp, Jpeg, Png, Gif, Tiff, Ico, Cur, Pcx };

// Recognises a picture by its first bytes, never by a name.
Format SniffFormat(const uint8_t* data, size_t size);

}  // namespace imaging
