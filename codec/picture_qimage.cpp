#include "codec/picture_qimage.h"

#include <cstring>

QImage ToQImage(const imaging::Image& picture) {
    if (!picture.complete()) return QImage();
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    if (image.isNull()) return QImage();
    const size_t rowBytes = static_cast<size_t>(picture.width) * sizeof(uint32_t);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<size_t>(y) * picture.width, rowBytes);
    return image;
}
