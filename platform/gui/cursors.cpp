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

// The state is kept in dynamic properties on the widget itself, so it goes away with the widget
// and needs no separate table.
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

}  // namespace

void SetCursor(QWidget* widget, CursorKind kind) {
    // A custom pointer needs a picture, which this call does not have, so Custom is recorded as
    // Default and CursorOf then reports Default. Unsetting lets the widget show its parent's
    // pointer again.
    if (kind == CursorKind::Default || kind == CursorKind::Custom) {
        widget->unsetCursor();
        kind = CursorKind::Default;
    } else {
        widget->setCursor(ShapeOf(kind));
    }
    widget->setProperty(kKindProperty, int(kind));
    // Clears a name left by an earlier SetCursorFromCur, so CursorName does not report a picture
    // no longer in use.
    widget->setProperty(kNameProperty, QString());
}

bool SetCursorFromCur(QWidget* widget, const QByteArray& cur, const QString& name) {
    const QImage image = CursorImageOf(cur);
    // Returns before anything is set, so bad data leaves the old pointer, kind and name. A
    // non-null image also proves at least 22 bytes, which the reads below rely on.
    if (image.isNull()) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(cur.constData());
    // The first entry starts at byte 6 and its hot spot at +4, hence 10 and 12, low byte first.
    // The hot spot is kept inside the picture: 40 in one 32 wide becomes 31.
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
    // Type 2 marks a cursor, so an icon file, type 1, is refused, and so is a count of zero.
    if (b[0] != 0 || b[1] != 0 || b[2] != 2 || b[3] != 0 || (b[4] | (b[5] << 8)) == 0)
        return QImage();
    // Our decoder applies the AND mask (and a 32-bit picture's own alpha) as transparency.
    const imaging::Image decoded = imaging::DecodeKeepingAlpha(b, size_t(cur.size()));
    if (!decoded.complete()) return QImage();
    QImage image(decoded.width, decoded.height, QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    for (int y = 0; y < decoded.height; ++y) {
        // Rows are copied without conversion, four bytes a pixel, so the decoder's pixels must
        // already be laid out as ARGB32.
        std::memcpy(image.scanLine(y), &decoded.pixels[size_t(y) * decoded.width],
                    size_t(decoded.width) * 4);
    }
    return image;
}

CursorKind CursorOf(const QWidget* widget) {
    const QVariant v = widget->property(kKindProperty);
    // A widget that never had a pointer set here has no such property and counts as Default.
    return v.isValid() ? CursorKind(v.toInt()) : CursorKind::Default;
}

QString CursorName(const QWidget* widget) { return widget->property(kNameProperty).toString(); }

}  // namespace gui
