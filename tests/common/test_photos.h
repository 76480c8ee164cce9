// The tests' one generator of photo-like pictures.
#pragma once

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/imaging/image.h"

namespace testsupport {

// Smooth shading with fine grain, as a photograph has: JPG sizes fall with the quality as a
// photograph's do, and neighbouring pixels differ, so a misplaced block shows. The same size
// and seed give the same pixels; another seed gives other grain.
inline imaging::Image Photo(int width, int height, uint32_t seed = 99) {
    imaging::Image image = imaging::MakeImage(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double grain = static_cast<double>((seed >> 24) & 0x1F) - 16;
            const auto c = [grain](double v) {
                return static_cast<uint32_t>(std::clamp(v + grain, 0.0, 255.0));
            };
            const double r = 128 + 100 * std::sin(x / 23.0) * std::cos(y / 31.0);
            const double g = 128 + 90 * std::sin((x + y) / 17.0);
            const double b = 128 + 80 * std::cos(x * y / 4000.0);
            image.at(x, y) = imaging::Opaque(c(r), c(g), c(b));
        }
    }
    return image;
}

// The same picture as a QImage (Format_RGB32), as a load leaves it in the view.
inline QImage PhotoQImage(int width, int height, uint32_t seed = 99) {
    const imaging::Image photo = Photo(width, height, seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), &photo.pixels[static_cast<size_t>(y) * width],
                    static_cast<size_t>(width) * 4);
    return image;
}

}  // namespace testsupport
