// Mouse pointers as control state.
#include "platform/gui/cursors.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

namespace gui {
namespace {

const char* const kKindProperty = "gui.cursorKind";
const char* const kNameProperty = "gui.cursorName";

Qt::CursorShape ShapeOf(CursorKind kind) {
    switch (kind) {
    case CursorKind::Arrow: return Qt::ArrowCursor;
    case CursorKind::Cross: return Qt::CrossCursor;
    case CursorKind::IBeam: return Qt::IBeamCursor;
    case CursorKind::SizeAll: return Qt::SizeAllCursor;
    case CursorKind::SizeNS: return Qt::SizeVerCursor;
    case CursorKind::SizeWE: return Qt::SizeHorCursor;
    case CursorKind::Hand: return Qt::PointingHandCursor;
    case CursorKind::Wait: return Qt::WaitCursor;
    default: return Qt::ArrowCursor;
    }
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
    // A .CUR file: 6-byte header (0, 2, count) and 16-byte entries with the hot spot at +4.
    if (cur.size() < 22) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(cur.constData());
    if (b[0] != 0 || b[1] != 0 || b[2] != 2 || b[3] != 0 || (b[4] | (b[5] << 8)) == 0) return false;
    const int hotX = b[10] | (b[11] << 8);
    const int hotY = b[12] | (b[13] << 8);
    QImage image;
    if (!image.loadFromData(cur, "CUR") && !image.loadFromData(cur, "ICO")) return false;
    if (image.isNull()) return false;
    widget->setCursor(QCursor(QPixmap::fromImage(image), std::min(hotX, image.width() - 1),
                              std::min(hotY, image.height() - 1)));
    widget->setProperty(kKindProperty, int(CursorKind::Custom));
    widget->setProperty(kNameProperty, name);
    return true;
}

CursorKind CursorOf(const QWidget* widget) {
    const QVariant v = widget->property(kKindProperty);
    return v.isValid() ? CursorKind(v.toInt()) : CursorKind::Default;
}

QString CursorName(const QWidget* widget) { return widget->property(kNameProperty).toString(); }

}  // namespace gui
