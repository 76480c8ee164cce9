// Control placement in parent client pixels.
#include "platform/gui/geometry.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "platform/gui/events.h"

namespace gui {
namespace {

int ClampPos(int v) { return std::clamp(v, kMinCoordinate, kMaxCoordinate); }
int ClampSize(int v) { return std::clamp(v, 0, kMaxCoordinate); }

QPoint ParentOrigin(const QWidget* w) {
    return w->isWindow() || !w->parentWidget() ? QPoint() : ClientOrigin(w->parentWidget());
}

}  // namespace

int Left(const QWidget* w) { return w->x() - ParentOrigin(w).x(); }
int Top(const QWidget* w) { return w->y() - ParentOrigin(w).y(); }
int Width(const QWidget* w) { return w->width(); }
int Height(const QWidget* w) { return w->height(); }

void Move(QWidget* w, int left, int top) {
    const QPoint o = ParentOrigin(w);
    w->move(ClampPos(left) + o.x(), ClampPos(top) + o.y());
}

void SetLeft(QWidget* w, int left) { Move(w, left, Top(w)); }
void SetTop(QWidget* w, int top) { Move(w, Left(w), top); }
void SetWidth(QWidget* w, int width) { w->resize(ClampSize(width), w->height()); }
void SetHeight(QWidget* w, int height) { w->resize(w->width(), ClampSize(height)); }

void Place(QWidget* w, int left, int top, int width, int height) {
    const QPoint o = ParentOrigin(w);
    w->setGeometry(ClampPos(left) + o.x(), ClampPos(top) + o.y(), ClampSize(width),
                   ClampSize(height));
}

void Focus(QWidget* w) {
    // isActiveWindow() is also true while a tool window the window owns is active; the keys
    // only reach w once its own window is the active one.
    if (QWidget* win = w->window(); win && QApplication::activeWindow() != win)
        win->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

}  // namespace gui
