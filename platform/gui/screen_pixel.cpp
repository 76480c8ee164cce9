// Reading the screen pixel under the pointer.
#include "platform/gui/screen_pixel.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "platform/gui/events.h"

namespace gui {
namespace {

bool ScreenReadable() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}  // namespace

// Where the screen cannot be read, the position comes from the program's own mouse events,
// matching the fallback to its own windows in ScreenPixelAt.
QPoint PointerPosition() { return ScreenReadable() ? QCursor::pos() : LastPointerPosition(); }

QColor ScreenPixelAt(const QPoint& global) {
    if (ScreenReadable()) {
        if (QScreen* screen = QGuiApplication::screenAt(global)) {
            // Window 0 is grabbed in the screen's own coordinates: global x 2000 on a screen
            // starting at 1920 becomes 80.
            const QPoint at = global - screen->geometry().topLeft();
            const QImage shot = screen->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
            if (!shot.isNull()) return QColor(shot.pixel(0, 0));
        }
    }
    // Reached on X11 too, when the point lies on no screen or the grab yields a null image.
    QWidget* under = QApplication::widgetAt(global);
    if (!under) return QColor(Qt::white);
    QWidget* top = under->window();
    const QPoint local = top->mapFromGlobal(global);
    const QImage shot = top->grab(QRect(local, QSize(1, 1))).toImage();
    if (shot.isNull()) return QColor(Qt::white);
    return QColor(shot.pixel(0, 0));
}

QColor ScreenPixelUnderPointer() { return ScreenPixelAt(PointerPosition()); }

}  // namespace gui
