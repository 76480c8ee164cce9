// Pictures handed to Qt: the copy keeps every pixel; a decoded picture handed over is held
// without a second copy of its pixels.
#include <QImage>

#include <gtest/gtest.h>

#include "codec/picture_qimage.h"

namespace {

imaging::Image Picture() {
    imaging::Image p = imaging::MakeImage(3, 2);
    for (int i = 0; i < 6; ++i) p.pixels[i] = 0xFF000000u | (0x102030u * (i + 1));
    return p;
}

void ExpectPixels(const QImage& image, const imaging::Image& want) {
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    ASSERT_EQ(image.width(), want.width);
    ASSERT_EQ(image.height(), want.height);
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            EXPECT_EQ(image.pixel(x, y), want.at(x, y)) << x << "," << y;
}

TEST(PictureQImage, AHandedOverPictureIsHeldWithoutACopyOfItsPixels) {
    const imaging::Image want = Picture();
    ExpectPixels(ToQImage(want), want);

    imaging::Image decoded = Picture();
    const uint32_t* buffer = decoded.pixels.data();
    QImage held = ToQImage(std::move(decoded));
    EXPECT_TRUE(decoded.empty());
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(held.constBits()), buffer);
    ExpectPixels(held, want);

    // Drawing on the held picture changes it alone, not a copy made before.
    QImage before = held;
    held.setPixel(0, 0, 0xFF123456u);
    EXPECT_EQ(held.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(before.pixel(0, 0), want.at(0, 0));

    EXPECT_TRUE(ToQImage(imaging::Image{}).isNull());
}

}  // namespace
