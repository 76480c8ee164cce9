#include "codec/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <new>
#include <utility>

#include "codec/picture_qimage.h"
#include "platform/imaging/clipboard_bmp.h"
#include "platform/imaging/decode.h"

namespace {

// Asked about the source format, not the flattened pixels: OpaquePixels widens everything to 32
// bits, so the original depth can no longer be told from its result.
int BitsPerPixelOf(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
    case QImage::Format_RGB444:
    case QImage::Format_ARGB4444_Premultiplied:
        return 16;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB666:
    case QImage::Format_ARGB6666_Premultiplied:
    case QImage::Format_ARGB8565_Premultiplied:
    case QImage::Format_ARGB8555_Premultiplied:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
        return 24;
    default:
        return 32;
    }
}

// The picture as opaque 0xAARRGGBB pixels, translucent ones drawn over white.
imaging::Image OpaquePixels(const QImage& picture) {
    const bool alpha = picture.hasAlphaChannel();
    // Format_ARGB32 holds straight colour, so premultiplied sources are converted back before they
    // are blended over white. Without alpha the top byte carries no meaning and is forced to FF
    // below: 0x00102030 becomes 0xFF102030.
    const QImage argb =
        picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (argb.isNull()) return {};
    imaging::Image image = imaging::MakeImage(argb.width(), argb.height());
    if (image.empty()) return {};
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        uint32_t* out = &image.at(0, y);
        for (int x = 0; x < image.width; ++x)
            out[x] = alpha ? imaging::ArgbOverWhite(row[x]) : row[x] | 0xFF000000u;
    }
    return image;
}

// What other programs put on the clipboard as the bytes of a picture file, in the order we
// take them: the cheapest for the owner to give first. A bitmap is its pixels as they are;
// PNG makes the owner compress the whole picture while the user waits (seconds for a large
// photo); JPEG is lossy, so it comes last.
constexpr const char* kPictureFileTypes[] = {"image/bmp", "image/x-bmp", "image/x-ms-bmp",
                                             "image/png", "image/jpeg"};

// The picture of the first picture file the owner offers that our decoders read, translucent
// pixels drawn over white; empty when there is none. Only the types the owner lists are
// asked for, one at a time: each asks the owner to make its bytes. *offersFile tells whether
// the owner lists any of them.
imaging::Image DecodeOfferedPictureFile(const QMimeData& data, bool* offersFile) {
    const QStringList offered = data.formats();
    *offersFile = false;
    for (const char* type : kPictureFileTypes) {
        if (!offered.contains(QLatin1String(type))) continue;
        *offersFile = true;
        const QByteArray file = data.data(QLatin1String(type));
        if (file.isEmpty()) continue;
        // Our own decoders, which refuse sizes beyond their budget.
        imaging::Image picture = imaging::Decode(reinterpret_cast<const uint8_t*>(file.constData()),
                                                 static_cast<size_t>(file.size()));
        if (!picture.empty()) return picture;
    }
    return {};
}

// Null when there is no application object or only a QCoreApplication, since the clipboard needs a
// GUI application; both callers test for it.
QClipboard* DesktopClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

imaging::Bytes ReadClipboardBitmap() {
    QClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return {};
    const QMimeData* data = clipboard->mimeData();
    if (!data) return {};
    bool offersFile = false;
    const imaging::Image file = DecodeOfferedPictureFile(*data, &offersFile);
    if (!file.empty()) return imaging::BuildClipboardBmp(file, 32);
    // A picture this program put there, or one offered in another format Qt reads. A picture
    // file our decoders refused (beyond their budget, or damaged) is not handed to Qt's
    // readers, which would ask the owner for it once more and know no budget.
    if (offersFile || !data->hasImage()) return {};
    ClipboardBitmap bitmap{clipboard->image()};
    if (bitmap.image.isNull()) return {};
    return BuildBmpFileBytes(&bitmap);
}

QImage ReadClipboardPicture() {
    QClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return {};
    const QMimeData* data = clipboard->mimeData();
    if (!data) return {};
    // The decoded pixels become the picture as they are.
    bool offersFile = false;
    imaging::Image file = DecodeOfferedPictureFile(*data, &offersFile);
    if (!file.empty()) return ToQImage(std::move(file));
    if (offersFile || !data->hasImage()) return {};
    const QImage image = clipboard->image();
    if (image.isNull()) return {};
    // The pixels the bitmap's bytes carry: at 16 bits the colours are those of 5-5-5, which
    // only the round trip through the bytes gives exactly; at 24 and 32 bits they are the
    // opaque pixels themselves.
    if (BitsPerPixelOf(image.format()) == 16) {
        const ClipboardBitmap bitmap{image};
        return ToQImage(imaging::Decode(BuildBmpFileBytes(&bitmap)));
    }
    return ToQImage(OpaquePixels(image));
}

bool WriteClipboardBitmap(const imaging::Bytes& bytes) {
    if (bytes.empty()) return false;
    // Decoding comes before the clipboard is touched, so bad bytes cannot cost the user what it
    // held. The two zeros keep the picture's own size.
    BitmapHandle bitmap = CreateBitmapHandleFromBytes(bytes, 0, 0);
    if (!bitmap) return false;
    QClipboard* clipboard = DesktopClipboard();
    if (!clipboard) return false;
    clipboard->setImage(bitmap->image);
    // setImage reports nothing, so success is judged by reading the clipboard back; only the sizes
    // are compared, not the pixels.
    const QMimeData* data = clipboard->mimeData();
    return data && data->hasImage() && clipboard->image().size() == bitmap->image.size();
}

imaging::Bytes BuildBmpFileBytes(const ClipboardBitmap* bitmap) {
    if (!bitmap || bitmap->image.isNull()) return imaging::BuildClipboardBmp(imaging::Image{}, 0);
    const imaging::Image pixels = OpaquePixels(bitmap->image);
    if (pixels.empty()) return {};
    return imaging::BuildClipboardBmp(pixels, BitsPerPixelOf(bitmap->image.format()));
}

BitmapHandle CreateBitmapHandleFromBytes(const imaging::Bytes& bytes, int32_t width,
                                         int32_t height) {
    if (bytes.empty() || width < 0 || height < 0) return nullptr;
    imaging::Image picture = imaging::Decode(bytes);
    if (picture.empty()) return nullptr;
    // Read now because the move into ToQImage leaves `picture` empty.
    const int pictureWidth = picture.width, pictureHeight = picture.height;
    QImage image = ToQImage(std::move(picture));  // the decoded pixels, not a copy of them
    if (image.isNull()) return nullptr;
    // Each side is settled on its own, without keeping proportions: a 200 x 100 picture asked for
    // at width 50 and height 0 becomes 50 x 100.
    const int w = width > 0 ? width : pictureWidth;
    const int h = height > 0 ? height : pictureHeight;
    if (w != pictureWidth || h != pictureHeight) {
        image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.isNull()) return nullptr;
    }
    try {
        return std::make_unique<ClipboardBitmap>(ClipboardBitmap{std::move(image)});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

imaging::Bytes MakeZeroBytes(int32_t n) {
    // Must come before the cast, which would turn a negative n into an enormous size.
    if (n <= 0) return {};
    try {
        return imaging::Bytes(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
}
