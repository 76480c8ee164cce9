// The colour of the screen pixel under the pointer, as an eyedropper reads it.
#pragma once

#include <QColor>
#include <QPoint>

namespace gui {

// Where the pointer is, in screen pixels: the system's pointer where it can be asked (X11),
// otherwise the place of the last mouse event the program saw.
QPoint PointerPosition();
// The colour shown at that screen point. On X11 the screen itself is read, so whatever is drawn
// there counts (another window too). Where the screen cannot be read (Wayland, the offscreen
// platform) it is the pixel of our own window's rendering there; white outside our windows.
QColor ScreenPixelAt(const QPoint& global);
// ScreenPixelAt(PointerPosition()).
QColor ScreenPixelUnderPointer();

}  // namespace gui
