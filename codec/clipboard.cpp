/*
 * Moves pictures between the desktop clipboard and BMP file bytes. Reading tries the picture files
 * on offer through the decoder first, and falls back to the image Qt itself can supply, which
 * BuildBmpFileBytes flattens and lays out. Writing goes the other way: CreateBitmapHandleFromBytes
 * decodes the bytes into a ClipboardBitmap, whose image is then handed to the clipboard. Failures
 * come back as empty bytes, a null handle or false.
 */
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
// take them: PNG (browsers, GIMP, screenshot tools), BMP, JPEG.
constexpr const char* kPictureFileTypes[] = {"image/png", "image/bmp", "image/x-bmp",
                                             "image/x-ms-bmp", "image/jpeg"};

// The clipboard layout of a picture file's bytes; empty when they are no picture we read.
imaging::Bytes ClipboardBmpOfFile(const QByteArray& file) {
    if (file.isEmpty()) return {};
    const imaging::Image picture = imaging::Decode(
        reinterpret_cast<const uint8_t*>(file.constData()), static_cast<size_t>(file.size()));
    if (picture.empty()) return {};
    return imaging::BuildClipboardBmp(picture, 32);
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
    // The clipboard keeps ownership of this object and may drop it when its contents change, so it
    // is used only within this call.
    const QMimeData* data = clipboard->mimeData();
    if (!data) return {};
    // Picture files are read by our own decoders, which refuse sizes beyond their budget.
    for (const char* type : kPictureFileTypes) {
        if (!data->hasFormat(QLatin1String(type))) continue;
        // A type that is offered but does not decode is passed over: with a broken image/png and a
        // sound image/bmp, the BMP is returned.
        imaging::Bytes bytes = ClipboardBmpOfFile(data->data(QLatin1String(type)));
        if (!bytes.empty()) return bytes;
    }
    // A picture this program put there, or one offered in another format Qt reads.
    if (!data->hasImage()) return {};
    ClipboardBitmap bitmap{clipboard->image()};
    // Needed before the call below, because BuildBmpFileBytes answers a null picture with bare
    // headers, which a caller would not see as empty.
    if (bitmap.image.isNull()) return {};
    return BuildBmpFileBytes(&bitmap);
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
