// Pictures to and from the clipboard as the bytes of the clipboard's BMP layout.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <string>
#include <vector>

#include "codec/clipboard.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"

namespace {

using imaging::Bytes;

// Reads four bytes, lowest first, so 58, 0, 0, 0 gives 58. The top byte is cast before the shift
// because a value of 0x80 or more would otherwise move into the sign bit of an int. The index is
// not checked, so callers test the size first.
uint32_t Le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t Le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

// Neighbouring pixels get different colours, so a flipped, shifted or badly padded row shows;
// pixel (1, 1) is (48, 116, 184). In the fourth row green reaches 316, which qRgb cuts to 60,
// still different from the 16, 116 and 216 of the rows above. The conversion may change colours,
// so callers compare with the returned picture and not with the formula.
QImage Pattern(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(40 * x + 8, 100 * y + 16, 200 - 8 * (x + y)));
    return image.convertToFormat(format);
}

// The clipboard is shared by the whole process, so every test puts its own content there before
// reading.
QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

TEST(ClipboardBitmap, BytesFollowTheClipboardLayout) {
    // imageSize is the row length rounded up to a multiple of four, times the height. Three 16-bit
    // pixels take 6 bytes and are stored as 8; two 24-bit pixels also go from 6 to 8, so two rows
    // give 16. A 32-bit row needs no filling: 5 * 4 * 3 is 60.
    const struct {
        int width, height;
        QImage::Format format;
        int bits;
        uint32_t imageSize;
    } cases[] = {
        {3, 2, QImage::Format_RGB888, 24, 24},  // rows of 9 bytes filled out to 12
        {1, 1, QImage::Format_RGB32, 32, 4},     {3, 1, QImage::Format_RGB555, 16, 8},
        {2, 2, QImage::Format_Indexed8, 24, 16},  // no room for a colour table: 24 bits
        {5, 3, QImage::Format_ARGB32, 32, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.bits));
        const QImage picture = Pattern(c.width, c.height, c.format);
        Clipboard()->setImage(picture);
        const Bytes bytes = ReadClipboardBitmap();
        // The pixels start at 58: 14 bytes of file header, 40 of info header and 4 for one colour
        // entry. That entry is counted in biSize, which is why it reads 44 below.
        ASSERT_EQ(bytes.size(), 58 + c.imageSize);
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
        EXPECT_EQ(Le32(bytes, 2), bytes.size());  // bfSize
        EXPECT_EQ(Le32(bytes, 6), 0u);            // reserved
        EXPECT_EQ(Le32(bytes, 10), 58u);          // bfOffBits
        EXPECT_EQ(Le32(bytes, 14), 44u);          // biSize
        EXPECT_EQ(Le32(bytes, 18), static_cast<uint32_t>(c.width));
        EXPECT_EQ(Le32(bytes, 22), static_cast<uint32_t>(c.height));  // positive: bottom-up
        EXPECT_EQ(Le16(bytes, 26), 1u);
        EXPECT_EQ(Le16(bytes, 28), static_cast<uint32_t>(c.bits));
        EXPECT_EQ(Le32(bytes, 30), 0u);  // BI_RGB
        EXPECT_EQ(Le32(bytes, 34), c.imageSize);
        EXPECT_EQ(Le32(bytes, 54), 0u);  // the one colour entry
        // The first row stored is the bottom one.
        const QRgb bottomLeft = picture.pixel(0, c.height - 1);
        // A 16-bit pixel holds five bits per channel with red highest. The 3x1 case starts with
        // (8, 16, 200), which is stored as 1 << 10 | 2 << 5 | 25, or 1113. The deeper formats
        // store whole bytes in the order blue, green, red.
        if (c.bits == 16) {
            EXPECT_EQ(Le16(bytes, 58), (qRed(bottomLeft) >> 3) << 10 |
                                           (qGreen(bottomLeft) >> 3) << 5 | qBlue(bottomLeft) >> 3);
        } else {
            EXPECT_EQ(bytes[58], qBlue(bottomLeft));
            EXPECT_EQ(bytes[59], qGreen(bottomLeft));
            EXPECT_EQ(bytes[60], qRed(bottomLeft));
        }
        // The picture loader reads the layout back.
        const imaging::Image back = imaging::Decode(bytes);
        ASSERT_EQ(back.width, c.width);
        ASSERT_EQ(back.height, c.height);
        // The 16-bit picture is checked only through its stored bits above and its decoded size.
        // The other depths must come back pixel for pixel and opaque.
        if (c.bits != 16) {
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(back.at(x, y), picture.pixel(x, y) | 0xFF000000u);
            }
        }
    }
}

TEST(ClipboardBitmap, ReadingLeavesTheClipboardAsItWas) {
    Clipboard()->setText("no picture here");
    EXPECT_TRUE(ReadClipboardBitmap().empty());
    EXPECT_EQ(Clipboard()->text(), "no picture here");

    Clipboard()->setImage(Pattern(4, 3, QImage::Format_RGB32));
    // The second read must give the same bytes, so reading neither empties the clipboard nor
    // changes what it holds.
    const Bytes first = ReadClipboardBitmap();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(ReadClipboardBitmap(), first);
}

TEST(ClipboardBitmap, TranslucentPicturesAreDrawnOverWhite) {
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));      // fully transparent
    picture.setPixel(1, 0, qRgba(255, 0, 0, 128));  // half red
    Clipboard()->setImage(picture);
    const imaging::Image back = imaging::Decode(ReadClipboardBitmap());
    ASSERT_EQ(back.width, 2);
    EXPECT_EQ(back.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(back.at(1, 0) >> 16 & 0xFF, 0xFFu);
    // Red at alpha 128 lets 127/255 of the white through, so green and blue end near 127 while red
    // stays at 255. The tolerance of 1 allows for either rounding.
    EXPECT_NEAR(static_cast<int>(back.at(1, 0) >> 8 & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(back.at(1, 0) & 0xFF), 127, 1);
}

// Other programs on Linux offer picture files under their MIME types, not Qt's own image.
TEST(ClipboardBitmap, ReadsThePictureFilesOtherProgramsOffer) {
    // The marks sit in opposite corners, so a picture turned upside down or mirrored does not
    // compare equal.
    imaging::Image picture = imaging::MakeImage(7, 5, 0xFF3070B0u);
    picture.at(0, 0) = 0xFFFF0000u;
    picture.at(6, 4) = 0xFF00FF00u;
    const struct {
        const char* type;
        Bytes file;
        bool exact;  // lossless
    } cases[] = {
        {"image/png", imaging::EncodePng(picture), true},
        {"image/bmp", imaging::EncodeBmp24(picture), true},
        {"image/x-bmp", imaging::EncodeBmp24(picture), true},
        {"image/jpeg", imaging::EncodeJpeg(picture, 95), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // setMimeData takes ownership of the object, so it is created with new and never deleted
        // here.
        auto* data = new QMimeData;
        data->setData(c.type,
                      QByteArray(reinterpret_cast<const char*>(c.file.data()), c.file.size()));
        Clipboard()->setMimeData(data);
        const Bytes bytes = ReadClipboardBitmap();
        ASSERT_GE(bytes.size(), 58u);
        // Whatever file was offered, the result has the 44-byte header and 32 bits per pixel, even
        // for a 24-bit BMP. Only the pixels depend on the source.
        EXPECT_EQ(Le32(bytes, 14), 44u);
        EXPECT_EQ(Le16(bytes, 28), 32u);
        const imaging::Image back = imaging::Decode(bytes);
        ASSERT_EQ(back.width, 7);
        ASSERT_EQ(back.height, 5);
        // JPEG changes colours slightly, so for it only the size is compared.
        if (c.exact) {
            EXPECT_EQ(back.pixels, picture.pixels);
        }
    }
}

TEST(ClipboardBitmap, APictureFileThatDoesNotDecodeGivesWayToTheNextType) {
    const Bytes png = imaging::EncodePng(imaging::MakeImage(3, 3, 0xFF112233u));
    auto* data = new QMimeData;
    // The length is passed explicitly and covers the whole text. The data begins like a PNG but
    // cannot be decoded, and with the bad JPEG beside it there is nothing left to read.
    data->setData("image/png", QByteArray("\x89PNG broken", 11));
    data->setData("image/jpeg", QByteArray("no jpeg"));
    Clipboard()->setMimeData(data);
    EXPECT_TRUE(ReadClipboardBitmap().empty());

    data = new QMimeData;
    data->setData("image/png", QByteArray("\x89PNG broken", 11));
    data->setData("image/bmp", QByteArray());
    data->setData("image/jpeg", QByteArray());
    // A valid PNG is offered under a BMP type, after one broken and two empty entries. Getting its
    // width of 3 proves that the failures were passed over and the content was recognised by its
    // bytes.
    data->setData("image/x-ms-bmp",
                  QByteArray(reinterpret_cast<const char*>(png.data()), png.size()));
    Clipboard()->setMimeData(data);
    const imaging::Image back = imaging::Decode(ReadClipboardBitmap());
    EXPECT_EQ(back.width, 3);  // the decoders go by the bytes, not by the type's name

    // A picture file our decoders refuse is not read by another reader instead.
    data = new QMimeData;
    // Qt's own image is offered here beside the broken PNG. Both readers must come back empty
    // instead of falling back to it.
    data->setImageData(Pattern(4, 4, QImage::Format_RGB32));
    data->setData("image/png", QByteArray("\x89PNG broken", 11));
    Clipboard()->setMimeData(data);
    EXPECT_TRUE(ReadClipboardBitmap().empty());
    EXPECT_TRUE(ReadClipboardPicture().isNull());
}

// An owner in another program: it lists its types and makes a type's bytes only when asked,
// as an owner that encodes the picture on request does.
class OwnerOffer : public QMimeData {
public:
    // The order of the calls is the order in which formats() lists the types, which lets a test
    // offer the expensive type first.
    void Offer(const QString& type, const Bytes& file) {
        files_.append({type, QByteArray(reinterpret_cast<const char*>(file.data()),
                                        static_cast<qsizetype>(file.size()))});
    }
    QStringList formats() const override {
        QStringList types;
        for (const auto& f : files_) types.append(f.first);
        return types;
    }
    bool hasFormat(const QString& type) const override { return formats().contains(type); }
    // The caller owns this list, and null turns the recording off. It has to stay alive for as
    // long as bytes may be requested from this object.
    QStringList* asked = nullptr;  // the types whose bytes were made, in order

protected:
    // QMimeData fetches data through this method, so every request passes here. The type is noted
    // before the search, so a request for a type that was never offered is recorded too.
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (asked) asked->append(type);
        for (const auto& f : files_)
            if (f.first == type) return f.second;
        return {};
    }

private:
    QList<QPair<QString, QByteArray>> files_;
};

// QImage::pixel gives ARGB whatever the storage format, so the result can be compared with decoded
// pixels without regard to row padding or depth.
imaging::Image PixelsOf(const QImage& image) {
    imaging::Image out = imaging::MakeImage(image.width(), image.height());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = image.pixel(x, y);
    return out;
}

// The base colour tells which of several offered files was read, and the green pixel in the last
// corner shows that the orientation was kept.
imaging::Image Picture(uint32_t colour) {
    imaging::Image picture = imaging::MakeImage(6, 4, colour);
    picture.at(5, 3) = 0xFF00FF00u;
    return picture;
}

// The owner is asked for the cheapest type it lists that gives the picture, and for nothing
// else: a bitmap before PNG (which the owner compresses while the user waits) before JPEG.
TEST(ClipboardBitmap, TakesTheCheapestTypeTheOwnerOffersAndAsksForNoOther) {
    // Each encoding carries a different picture, so the pixels also reveal which file was used,
    // not just the record of requests.
    const imaging::Image bmpPicture = Picture(0xFF102030u), pngPicture = Picture(0xFF405060u),
                         jpegPicture = Picture(0xFF708090u);
    const struct {
        std::vector<const char*> offered;  // in the owner's own order
        const char* taken;
        const imaging::Image* picture;
    } cases[] = {
        {{"image/png", "image/bmp", "image/jpeg"}, "image/bmp", &bmpPicture},
        {{"image/jpeg", "image/png"}, "image/png", &pngPicture},
        {{"image/jpeg", "image/x-ms-bmp"}, "image/x-ms-bmp", &bmpPicture},
        {{"image/jpeg"}, "image/jpeg", &jpegPicture},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        // Both readers are held to the same choice. Each gets a new offer and an empty record, so
        // the requests of one cannot hide those of the other.
        for (const bool asPicture : {false, true}) {
            QStringList asked;
            auto* offer = new OwnerOffer;
            offer->asked = &asked;
            for (const char* type : c.offered) {
                const std::string t = type;
                // Any type other than PNG and JPEG gets the BMP file, which covers both BMP names
                // in the table.
                offer->Offer(type, t == "image/png"    ? imaging::EncodePng(pngPicture)
                                   : t == "image/jpeg" ? imaging::EncodeJpeg(jpegPicture, 100)
                                                       : imaging::EncodeBmp24(bmpPicture));
            }
            Clipboard()->setMimeData(offer);
            const imaging::Image back = asPicture ? PixelsOf(ReadClipboardPicture())
                                                  : imaging::Decode(ReadClipboardBitmap());
            // The whole list is compared, so asking for a second type fails, and so does asking
            // for the right type twice.
            EXPECT_EQ(asked, QStringList{c.taken}) << (asPicture ? "picture" : "bytes");
            ASSERT_EQ(back.width, 6);
            if (std::string(c.taken) != "image/jpeg") {
                EXPECT_EQ(back.pixels, c.picture->pixels);
            }
        }
    }
}

// A paste loads the picture straight from what the owner gives; its pixels are those the
// clipboard's bitmap bytes decode to, whatever the clipboard holds.
TEST(ClipboardBitmap, ThePastedPictureHasThePixelsOfTheBitmapBytes) {
    QImage translucent(3, 2, QImage::Format_ARGB32);
    translucent.fill(qRgba(200, 40, 90, 100));
    translucent.setPixel(0, 0, qRgba(0, 0, 0, 0));
    imaging::Image photo = imaging::MakeImage(9, 7, 0xFF3070B0u);
    photo.at(2, 3) = 0xFFFF0000u;
    // The PNG is written by Qt so that the file keeps its alpha channel. This checks that blending
    // over white gives the same pixels for a file as for a Qt image.
    const Bytes translucentPng = [&] {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        translucent.save(&buffer, "PNG");
        return Bytes(png.begin(), png.end());
    }();
    // A null type means the picture is set as Qt's own image; otherwise the file is offered under
    // that type. The 16-bit and indexed formats matter because their colours are converted on the
    // way, and both readers must convert them alike.
    const struct {
        const char* what;
        QImage qtPicture;  // put there by a Qt program; else a file of `type`
        const char* type;
        Bytes file;
    } cases[] = {
        {"RGB32", Pattern(5, 4, QImage::Format_RGB32), nullptr, {}},
        {"RGB555", Pattern(5, 4, QImage::Format_RGB555), nullptr, {}},
        {"RGB16", Pattern(5, 4, QImage::Format_RGB16), nullptr, {}},
        {"RGB888", Pattern(5, 4, QImage::Format_RGB888), nullptr, {}},
        {"Indexed8", Pattern(5, 4, QImage::Format_Indexed8), nullptr, {}},
        {"translucent ARGB32", translucent, nullptr, {}},
        {"translucent PNG file", QImage(), "image/png", translucentPng},
        {"BMP file", QImage(), "image/bmp", imaging::EncodeBmp24(photo)},
        {"JPEG file", QImage(), "image/jpeg", imaging::EncodeJpeg(photo, 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type) {
            auto* offer = new OwnerOffer;
            offer->Offer(c.type, c.file);
            Clipboard()->setMimeData(offer);
        } else {
            Clipboard()->setImage(c.qtPicture);
        }
        const imaging::Image expected = imaging::Decode(ReadClipboardBitmap());
        const QImage pasted = ReadClipboardPicture();
        // Without this check, two readers that both failed could agree on an empty picture and
        // pass.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(pasted.format(), QImage::Format_RGB32);
        EXPECT_EQ(PixelsOf(pasted).pixels, expected.pixels);
        EXPECT_EQ(pasted.width(), expected.width);
    }
    Clipboard()->setText("no picture here");
    EXPECT_TRUE(ReadClipboardPicture().isNull());
}

TEST(ClipboardBitmap, WritingReplacesEverythingTheClipboardHeld) {
    imaging::Image frame = imaging::MakeImage(160, 210, 0xFF204060u);
    frame.at(0, 0) = 0xFFFF0000u;
    Clipboard()->setText("before");
    // The frame is opaque and 24-bit BMP is lossless, so the pixels read back at the end must
    // match exactly. The text set before must be gone, not merely joined by a picture.
    ASSERT_TRUE(WriteClipboardBitmap(imaging::EncodeBmp24(frame)));
    EXPECT_FALSE(Clipboard()->mimeData()->hasText());
    const QImage held = Clipboard()->image();
    EXPECT_EQ(held.size(), QSize(160, 210));
    EXPECT_EQ(held.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(imaging::Decode(ReadClipboardBitmap()).pixels, frame.pixels);
}

TEST(ClipboardBitmap, BytesThatAreNoPictureLeaveTheClipboardUntouched) {
    // The inputs are no bytes at all, a BMP signature cut off after six bytes, and 300 bytes
    // without a signature. All are refused before the old text is replaced, and making a handle
    // from them gives null.
    for (const Bytes& bytes : {Bytes{}, Bytes{'B', 'M', 1, 2, 3, 4}, Bytes(300, 0x41)}) {
        SCOPED_TRACE(bytes.size());
        Clipboard()->setText("kept");
        EXPECT_FALSE(WriteClipboardBitmap(bytes));
        EXPECT_EQ(Clipboard()->text(), "kept");
        EXPECT_EQ(CreateBitmapHandleFromBytes(bytes, 0, 0), nullptr);
    }
}

TEST(ClipboardBitmap, NoBitmapGivesHeadersOnly) {
    const ClipboardBitmap noPicture{};
    // A null pointer and a bitmap without a picture are treated alike. The cast gives both list
    // elements the same type, which the braced list needs.
    for (const ClipboardBitmap* bitmap :
         {static_cast<const ClipboardBitmap*>(nullptr), &noPicture}) {
        const Bytes bytes = BuildBmpFileBytes(bitmap);
        ASSERT_EQ(bytes.size(), 58u);
        EXPECT_EQ(Le32(bytes, 2), 58u);
        EXPECT_EQ(Le32(bytes, 10), 58u);
        EXPECT_EQ(Le32(bytes, 14), 44u);
        // These are width, height and image size. With all three at zero the 58 bytes are a
        // well-formed header without pixels, which decodes to an empty image.
        for (size_t at : {18u, 22u, 34u}) EXPECT_EQ(Le32(bytes, at), 0u);
        EXPECT_TRUE(imaging::Decode(bytes).empty());
    }
}

TEST(ClipboardBitmap, HandlesKeepOrStretchThePictureSize) {
    const Bytes bmp = imaging::EncodeBmp24(imaging::MakeImage(30, 20, 0xFF808080u));
    // Zero keeps the picture's own size on that axis alone and does not preserve the proportions:
    // a 30x20 picture asked for at width 60 becomes 60x20, not 60x40. A negative size is refused
    // with null.
    const struct {
        int width, height;
        QSize size;
    } cases[] = {{0, 0, {30, 20}}, {60, 0, {60, 20}}, {0, 5, {30, 5}}, {7, 9, {7, 9}}};
    for (const auto& c : cases) {
        const BitmapHandle bitmap = CreateBitmapHandleFromBytes(bmp, c.width, c.height);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->image.size(), c.size);
    }
    EXPECT_EQ(CreateBitmapHandleFromBytes(bmp, -1, 0), nullptr);
}

TEST(ClipboardBitmap, MakeZeroBytes) {
    EXPECT_TRUE(MakeZeroBytes(0).empty());
    // A negative count gives an empty result; converted directly to an unsigned size it would
    // become an enormous length.
    EXPECT_TRUE(MakeZeroBytes(-8).empty());
    EXPECT_EQ(MakeZeroBytes(5), Bytes(5, 0));
}

}  // namespace
