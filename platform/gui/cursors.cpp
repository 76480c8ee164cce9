// Mouse pointers as control state.
#include "platform/gui/cursors.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <cstring>

#include "platform/imaging/decode.h"

namespace gui {
namespace {

const char* const kKindProperty = "gui.cursorKind";
const char* const kNameProperty = "gui.cursorName";

Qt::CursorShape ShapeOf(CursorKind kind) {
    switch (kind) {
    case CursorKind::Arrow:
        return Qt::ArrowCursor;
    case CursorKind::Cross:
        return Qt::CrossCursor;
    case CursorKind::IBeam:
        return Qt::IBeamCursor;
    case CursorKind::SizeAll:
        return Qt::SizeAllCursor;
    case CursorKind::SizeNS:
        return Qt::SizeVerCursor;
    case CursorKind::SizeWE:
        return Qt::SizeHorCursor;
    case CursorKind::Hand:
        return Qt::PointingHandCursor;
    case CursorKind::Wait:
        return Qt::WaitCursor;
    default:
        return Qt::ArrowCursor;
    }
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void SetCursor(QWidget* widget, CursorKind kind) {
    if (kind == CursorKind::Default || kind == CursorKind::Custom) {
        widget->unsetCursor();
        kind = CursorKind::Default;
    } else {
        widget->setCursor(ShapeOf(kind));
    }
    widget->setProperty(kKindProperty, int(kind));
    widget->setProperty(kNameProperty, QString());
}

bool SetCursorFromCur(QWidget* widget, const QByteArray& cur, const QString& name) {
    const QImage image = CursorImageOf(cur);
    if (image.isNull()) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(cur.constData());
    const int hotX = b[10] | (b[11] << 8);
    const int hotY = b[12] | (b[13] << 8);
    widget->setCursor(QCursor(QPixmap::fromImage(image), std::min(hotX, image.width() - 1),
                              std::min(hotY, image.height() - 1)));
    widget->setProperty(kKindProperty, int(CursorKind::Custom));
    widget->setProperty(kNameProperty, name);
    return true;
}

QImage CursorImageOf(const QByteArray& cur) {
    // A .CUR file: 6-byte header (0, 2, count) and 16-byte entries with the hot spot at +4.
    if (cur.size() < 22) return QImage();
    const auto* b = reinterpret_cast<const uint8_t*>(cur.constData());
    const size_t size = size_t(cur.size());
    if (b[0] != 0 || b[1] != 0 || b[2] != 2 || b[3] != 0 || (b[4] | (b[5] << 8)) == 0)
        return QImage();
    const imaging::Image decoded = imaging::Decode(b, size);
    if (!decoded.complete()) return QImage();
    QImage image(decoded.width, decoded.height, QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    for (int y = 0; y < decoded.height; ++y) {
        std::memcpy(image.scanLine(y), &decoded.pixels[size_t(y) * decoded.width],
                    size_t(decoded.width) * 4);
    }
    // The decoder draws the AND mask as white; a pointer needs it transparent. The mask of a
    // single bitmap image follows its colour rows.
    const size_t offset = Le32(b + 18);
    if (offset + 40 > size || Le32(b + offset) != 40) return image;
    const uint8_t* dib = b + offset;
    const int64_t w = int32_t(Le32(dib + 4));
    const int64_t h = int32_t(Le32(dib + 8)) / 2;
    const int bits = dib[14] | (dib[15] << 8);
    if (w != image.width() || h != image.height() || bits == 0 || bits > 32) return image;
    int64_t colours = Le32(dib + 32);
    if (colours == 0 && bits <= 8) colours = int64_t(1) << bits;
    if (bits > 8) colours = 0;
    const int64_t colourStride = ((w * bits + 31) / 32) * 4;
    const int64_t maskStride = ((w + 31) / 32) * 4;
    const int64_t maskAt = int64_t(offset) + 40 + colours * 4 + colourStride * h;
    if (maskAt + maskStride * h > int64_t(size)) return image;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = b + maskAt + maskStride * (h - 1 - y);  // rows bottom-up
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (row[x / 8] & (0x80 >> (x % 8))) px[x] = 0;
        }
    }
    return image;
}

CursorKind CursorOf(const QWidget* widget) {
    const QVariant v = widget->property(kKindProperty);
    return v.isValid() ? CursorKind(v.toInt()) : CursorKind::Default;
}

QString CursorName(const QWidget* widget) { return widget->property(kNameProperty).toString(); }

}  // namespace gui
