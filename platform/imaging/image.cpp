#include "platform/imaging/image.h"

#include <new>

namespace imaging {

bool DimensionsAcceptable(int64_t width, int64_t height, uint64_t maxPixels) {
    if (width <= 0 || height <= 0) return false;
    if (width > INT32_MAX || height > INT32_MAX) return false;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return pixels <= maxPixels;
}

Image MakeImage(int width, int height, uint32_t fill) {
    Image image;
    if (!DimensionsAcceptable(width, height)) return image;
    try {
        image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    } catch (const std::bad_alloc&) {
        return Image{};
    }
    image.width = width;
    image.height = height;
    return image;
}

}  // namespace imaging
