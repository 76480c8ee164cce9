/*
 * Turns decoded pictures into 32-bit QImages, either by copying the pixels or by handing their
 * buffer over to Qt. An incomplete picture gives a null QImage both ways.
 */
#include "codec/picture_qimage.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

QImage ToQImage(const imaging::Image& picture) {
    if (!picture.complete()) return QImage();
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    const size_t rowBytes = static_cast<size_t>(picture.width) * sizeof(uint32_t);
    // Goes row by row because QImage places rows by its own stride.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y),
                    picture.pixels.data() + static_cast<size_t>(y) * picture.width, rowBytes);
    return image;
}

namespace {

// Qt calls this once the last QImage sharing the buffer is gone.
void FreePixels(void* pixels) { delete static_cast<std::vector<uint32_t>*>(pixels); }

}  // namespace

QImage ToQImage(imaging::Image&& picture) {
    if (!picture.complete()) return QImage();
    std::vector<uint32_t>* pixels =
        new (std::nothrow) std::vector<uint32_t>(std::move(picture.pixels));
    // When the allocation fails nothing has been moved yet, so `picture` is still whole and can be
    // copied.
    if (!pixels) return ToQImage(static_cast<const imaging::Image&>(picture));
    const int width = picture.width, height = picture.height;
    picture = imaging::Image{};
    // Rows of 4-byte pixels are 4-byte aligned, as QImage requires of outside buffers.
    return QImage(reinterpret_cast<uchar*>(pixels->data()), width, height,
                  static_cast<qsizetype>(width) * 4, QImage::Format_RGB32, FreePixels, pixels);
}
