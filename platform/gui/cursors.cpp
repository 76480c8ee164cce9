// Mouse pointers as control state.
#include "platform/gui/cursors.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWidget>
#include <cstring>

#include "platform/bytes/byte_reader.h"
#include "platform/imaging/decode.h"

namespace gui {
namespace {

// The widget itself carries the state: both setters write these two dynamic properties together
// with the pointer, and the readers look at them, not at the QCursor. A pointer set directly
// through QWidget::setCursor therefore goes unnoticed here.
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

bytes::ByteReader CurBytes(const QByteArray& cur) {
    return bytes::ByteReader(reinterpret_cast<const uint8_t*>(cur.constData()),
                             static_cast<size_t>(cur.size()));
}

}  // namespace

void SetCursor(QWidget* widget, CursorKind kind) {
    // Custom has no picture when asked for by kind alone, so it is treated and recorded as
    // Default. Unsetting lets the widget show its parent's pointer again.
    if (kind == CursorKind::Default || kind == CursorKind::Custom) {
        widget->unsetCursor();
        kind = CursorKind::Default;
    } else {
        widget->setCursor(ShapeOf(kind));
    }
    widget->setProperty(kKindProperty, int(kind));
    // Drops the name an earlier SetCursorFromCur may have left.
    widget->setProperty(kNameProperty, QString());
}

bool SetCursorFromCur(QWidget* widget, const QByteArray& cur, const QString& name) {
    // Decoding comes before any change to the widget, so a failure keeps the old pointer and
    // properties. Success also proves at least 22 bytes, which covers the hot spot at bytes 10 to
    // 13.
    const QImage image = CursorImageOf(cur);
    if (image.isNull()) return false;
    // The first entry's hot spot, at +4 of the entry after the 6-byte header.
    bytes::ByteReader hotSpot = CurBytes(cur).At(6 + 4, 4);
    const int hotX = hotSpot.Le16();
    const int hotY = hotSpot.Le16();
    // The hot spot is held inside the picture: x = 40 in a 32-pixel-wide image becomes 31.
    widget->setCursor(QCursor(QPixmap::fromImage(image), std::min(hotX, image.width() - 1),
                              std::min(hotY, image.height() - 1)));
    widget->setProperty(kKindProperty, int(CursorKind::Custom));
    widget->setProperty(kNameProperty, name);
    return true;
}

QImage CursorImageOf(const QByteArray& cur) {
    // A .CUR file: 6-byte header (0, 2, count) and 16-byte entries with the hot spot at +4.
    const bytes::ByteReader file = CurBytes(cur);
    bytes::ByteReader header = file.At(0, 6);
    const uint16_t reserved = header.Le16(), type = header.Le16(), count = header.Le16();
    // 22 bytes are the header plus one entry (6 + 16); type 2 marks a cursor, where an icon has 1.
    if (file.size() < 22 || reserved != 0 || type != 2 || count == 0) return QImage();
    // Our decoder applies the AND mask (and a 32-bit picture's own alpha) as transparency.
    const imaging::Image decoded = imaging::DecodeKeepingAlpha(file.Span().data(), file.size());
    if (!decoded.complete()) return QImage();
    QImage image(decoded.width, decoded.height, QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    // Rows are copied bit for bit from tightly packed 32-bit pixels, hence the ARGB32 format
    // above.
    for (int y = 0; y < decoded.height; ++y) {
        std::memcpy(image.scanLine(y), &decoded.pixels[size_t(y) * decoded.width],
                    size_t(decoded.width) * 4);
    }
    return image;
}

CursorKind CursorOf(const QWidget* widget) {
    const QVariant v = widget->property(kKindProperty);
    // A widget neither setter has touched lacks the property and reads as Default.
    return v.isValid() ? CursorKind(v.toInt()) : CursorKind::Default;
}

QString CursorName(const QWidget* widget) { return widget->property(kNameProperty).toString(); }

}  // namespace gui
