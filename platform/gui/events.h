// Event hooks on any widget: mouse, keys with Windows virtual-key codes, wheel notches,
// and the user-only events (clicked, activated, triggered).
//
// Hooks are installed with event filters; several hooks may sit on one widget and run in the
// order they were added. A mouse, key or wheel hook that returns false vetoes Qt's default
// handling of that input (the widget never sees it). Hooks run through gui::Guard (fatal.h)
// and are not called while events are held (HoldEvents, form_window.h).
#pragma once

#include <QPoint>
#include <Qt>
#include <functional>

class QAbstractButton;
class QAction;
class QComboBox;
class QKeyEvent;
class QWidget;

namespace gui {

// Mouse buttons as bits: 1 left, 2 right, 4 middle.
enum MouseButtonBits { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
// Modifier bits: 1 Ctrl, 2 Shift, 4 Alt.
enum ModifierBits { kCtrl = 1, kShift = 2, kAlt = 4 };

int ModifierBitsOf(Qt::KeyboardModifiers modifiers);
int ButtonBitsOf(Qt::MouseButtons buttons);
// The Windows virtual-key code of a key event: letters 65-90 (upper case), digits 48-57 (the
// keypad digits too), F1 112..., arrows 37-40, Return 13, Escape 27, Delete 46, Insert 45,
// Back 8, Tab 9, Space 32, PageUp/Down 33/34, End/Home 35/36, Shift 16, Ctrl 17, Alt 18;
// keypad '-' 189, '.' 190, '/' 191, '*' 106, '+' 107; main-keyboard '-' 189, '=' 187, '.' 190,
// '/' 191, ',' 188, ';' 186, '[' 219, '\' 220, ']' 221, '\'' 222, '`' 192. 0 when unknown.
int VirtualKeyOf(const QKeyEvent* event);
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// Where a widget's client area begins inside the widget (1,1 for a drawing panel with an edge,
// 0,0 otherwise). Mouse coordinates given to hooks are client pixels: widget pixels minus this.
QPoint ClientOrigin(const QWidget* widget);

// button: for down/up the one button (1, 2 or 4); for move the bits of the buttons held.
using MouseHook = std::function<bool(int button, int modifiers, int x, int y)>;
using KeyHook = std::function<bool(int virtualKey, int modifiers)>;
// notches: whole notches of the vertical wheel, positive when the wheel turns away from the
// user. Touchpad deltas below a notch are accumulated until a notch is complete; a tilted wheel
// or a sideways swipe (more horizontal than vertical) is not a wheel turn.
using WheelHook = std::function<bool(int notches, int modifiers, int x, int y)>;
using PlainHook = std::function<void()>;

void OnMouseDown(QWidget* widget, MouseHook hook);
void OnMouseUp(QWidget* widget, MouseHook hook);
// Every pointer move over the widget, with or without a button held (mouse tracking is switched
// on), and while a button pressed on the widget is held, also outside it (the widget keeps the
// mouse until the release).
void OnMouseMove(QWidget* widget, MouseHook hook);
// The same as OnMouseMove, for hover handlers that never veto.
void OnHover(QWidget* widget, std::function<void(int x, int y)> hook);
// The second press of a quick double click. It arrives only here, not as a mouse-down; the
// release that follows is a mouse-up as usual.
void OnDoubleClick(QWidget* widget, MouseHook hook);
void OnKeyDown(QWidget* widget, KeyHook hook);

// Pointer without capture. Qt keeps the mouse for the widget a button was pressed on. With
// this switched on for a widget, while a button pressed on it is held and the pointer is over
// another control, the moves and the release reach the mouse hooks of that control (the
// deepest one under the pointer, as a plain move there would), not the widget's own; over the
// widget or its children the widget keeps them. Moves over no window of the program reach no
// hook at all (another program's window would have them); a release there still ends the
// press on the widget.
void RouteHeldPointer(QWidget* widget);
// A held press on a routed widget that ended without the widget's own release hooks: the
// release went to another control (the hook runs after that control's hooks), the window was
// deactivated, the widget was hidden, or a move arrived with the button already up.
void OnHeldPressLost(QWidget* widget, PlainHook hook);
// The screen position of the last mouse event that reached a hooked widget.
QPoint LastPointerPosition();
void OnWheel(QWidget* widget, WheelHook hook);

// User-only events: a click by mouse or key (setChecked / setCurrentIndex from code raise
// nothing; QAbstractButton::click() counts as a user click).
void OnClicked(QAbstractButton* button, PlainHook hook);
// A selection made by the user in a combo box (code writes raise nothing).
void OnActivated(QComboBox* combo, std::function<void(int index)> hook);
// A menu item or toolbar action chosen by the user.
void OnTriggered(QAction* action, PlainHook hook);

}  // namespace gui
