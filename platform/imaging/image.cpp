#include "platform/imaging/image.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace imaging {

namespace {

// Large pictures are backed by huge pages where the system allows it: a 12-megapixel
// picture otherwise costs some 12,000 page faults, a third of its decoding time.
void AdviseHugePages(void* data, size_t bytes) {
    constexpr size_t kPage = 4096;
    if (bytes < (size_t{4} << 20)) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kPage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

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
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        image.pixels.reserve(count);  // allocated, not yet touched
        AdviseHugePages(image.pixels.data(), count * sizeof(uint32_t));
        image.pixels.assign(count, fill);
    } catch (const std::bad_alloc&) {
        return Image{};
    }
    image.width = width;
    image.height = height;
    return image;
}

}  // namespace imaging
