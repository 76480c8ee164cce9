// Event hooks through one filter object per widget.
#include "platform/gui/events.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <vector>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/fatal.h"
#include "platform/gui/form_window.h"

namespace gui {

int ModifierBitsOf(Qt::KeyboardModifiers m) {
    int bits = 0;
    if (m & Qt::ControlModifier) bits |= kCtrl;
    if (m & Qt::ShiftModifier) bits |= kShift;
    if (m & Qt::AltModifier) bits |= kAlt;
    return bits;
}

int ButtonBitsOf(Qt::MouseButtons b) {
    int bits = 0;
    if (b & Qt::LeftButton) bits |= kLeftButton;
    if (b & Qt::RightButton) bits |= kRightButton;
    if (b & Qt::MiddleButton) bits |= kMiddleButton;
    return bits;
}

// Qt names a key by the character it writes, so shifted characters are folded back to the key that
// carries them: Shift with ';' arrives as Key_Colon and gives 186, the same as Key_Semicolon.
int VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // 65..90
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;  // 48..57, keypad too
    // The function keys are consecutive in Qt: F5 is 4 above F1 and gives 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; the Shift itself is still in the modifiers.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
        return 91;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    // Keys of the keypad and the main keyboard that share a character.
    case Qt::Key_Asterisk:
        // Off the keypad an asterisk counts as Shift+8, so it gives the code of the digit 8.
        return keypad ? 106 : 56;
    case Qt::Key_Plus:
        return keypad ? 107 : 187;
    case Qt::Key_Minus:
        return 189;
    case Qt::Key_Period:
        return 190;
    case Qt::Key_Slash:
        return 191;
    // The keypad's decimal key writes a comma under some keyboard layouts: still that key.
    case Qt::Key_Comma:
        return keypad ? 190 : 188;
    case Qt::Key_Equal:
        return 187;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Question:
        return 191;
    // Shifted digits of the main keyboard report their digit key.
    case Qt::Key_Exclam:
        return 49;
    case Qt::Key_At:
        return 50;
    case Qt::Key_NumberSign:
        return 51;
    case Qt::Key_Dollar:
        return 52;
    case Qt::Key_Percent:
        return 53;
    case Qt::Key_AsciiCircum:
        return 54;
    case Qt::Key_Ampersand:
        return 55;
    case Qt::Key_ParenLeft:
        return 57;
    case Qt::Key_ParenRight:
        return 48;
    default:
        // The key hooks are still called with this 0, so a hook has to expect it.
        return 0;
    }
}

int VirtualKeyOf(const QKeyEvent* event) { return VirtualKeyOf(event->key(), event->modifiers()); }

QPoint ClientOrigin(const QWidget* widget) {
    if (auto* panel = qobject_cast<const DrawingPanel*>(widget); panel && panel->staticEdge()) {
        return {1, 1};
    }
    return {0, 0};
}

namespace {

// Runs every hook with the same arguments; false when any of them vetoes.
template <class Hook, class... Args>
bool RunAll(std::vector<Hook>& hooks, const Args&... args) {
    // A veto does not stop the loop: later hooks still run, and an empty hook counts as consent. A
    // hook must not add another of its kind to the same widget while it runs, because growing the
    // vector would invalidate this iteration.
    bool go = true;
    for (auto& h : hooks) {
        if (h && !Guard([&] { return h(args...); })) go = false;
    }
    return go;
}

// Screen coordinates, shared by all hooked widgets; (0, 0) until the first mouse event arrives.
QPoint g_lastPointer;

class Hooks;
Hooks* FindHooks(QWidget* w);

class Hooks : public QObject {
public:
    explicit Hooks(QWidget* widget) : QObject(widget), widget_(widget) {
        setObjectName(QStringLiteral("gui.hooks"));
        widget->installEventFilter(this);
    }

    std::vector<MouseHook> down, up, move, dblclick;
    std::vector<KeyHook> keyDown;
    std::vector<WheelHook> wheel;
    std::vector<PlainHook> pressLost;
    bool routed = false;

    // A mouse event routed here from a widget that holds a press: the hooks run as for a
    // plain event over this widget; Qt's own handling stays with the pressing widget.
    void RunRouted(std::vector<MouseHook>& list, const QPoint& global, int buttons, int modifiers) {
        if (list.empty()) return;
        const QPoint p = widget_->mapFromGlobal(global) - ClientOrigin(widget_);
        // The result is dropped: the event was never sent to this widget, so a veto has nothing to
        // withhold.
        RunAll(list, buttons, modifiers, p.x(), p.y());
    }

protected:
    // Returning true hides the event from the widget, so each hook result is negated. The order
    // matters: pointer position first, then the check for held events, then routing of a held
    // press, and last the widget's own hooks.
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (obj != widget_) {
            // The window of a routed widget: a deactivation ends a held press.
            if (e->type() == QEvent::WindowDeactivate && !EventsHeld()) PressLost();
            return false;
        }
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress ||
            e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick) {
            // Recorded before the check for held events, so the position stays current even while
            // hooks are silent.
            g_lastPointer = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        }
        if (EventsHeld()) return false;
        // A true result only skips this widget's hooks. The filter still returns false, so Qt
        // delivers the event to the pressing widget, which can finish its own handling of the
        // press.
        if (routed && pressed_ && RouteHeld(e)) return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (FromChild(m->position().toPoint())) return false;
            // Noted before the hooks run and whatever they answer, so a vetoed press still gets
            // its moves and its release.
            pressed_ |= m->button();
            // The second press of a double click arrives as a double click, not as a press.
            auto& list = e->type() == QEvent::MouseButtonDblClick ? dblclick : down;
            return !RunMouse(list, m, ButtonBitsOf(m->button()));
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            // A release over a child is ignored only when the press did not begin here. A press on
            // the widget's own area that is dragged over a child still ends in the up hooks.
            if (!(pressed_ & m->button()) && FromChild(m->position().toPoint())) return false;
            pressed_ &= ~m->button();
            return !RunMouse(up, m, ButtonBitsOf(m->button()));
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            // The same rule for moves: with a button held from a press here, moves over a child
            // keep running these hooks; a plain move over a child does not.
            if (!(pressed_ & m->buttons()) && FromChild(m->position().toPoint())) return false;
            return !RunMouse(move, m, ButtonBitsOf(m->buttons()));
        }
        case QEvent::KeyPress: {
            // Qt offers a key that the focused child ignored to its parents; without this test the
            // parent's hooks would run for it too.
            if (QApplication::focusWidget() != widget_) return false;  // passed on by a child
            auto* k = static_cast<QKeyEvent*>(e);
            return !RunAll(keyDown, VirtualKeyOf(k), ModifierBitsOf(k->modifiers()));
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            if (wheel.empty() || FromChild(w->position().toPoint())) return false;
            // Only the vertical wheel counts: a tilted wheel or a sideways swipe (mostly
            // horizontal, whatever vertical jitter comes with it) turns nothing.
            const QPoint angle = w->angleDelta();
            if (std::abs(angle.x()) > std::abs(angle.y())) return false;
            // Qt counts 120 units to a notch. Three deltas of 50 add up to 150, which gives one
            // notch and keeps 30. Division truncates toward zero, so -150 gives -1 and keeps -30,
            // and both directions behave alike.
            wheelRest_ += angle.y();
            const int notches = wheelRest_ / 120;
            wheelRest_ %= 120;
            // No hook has run yet, so Qt still gets the partial turn.
            if (notches == 0) return false;
            const QPoint p = w->position().toPoint() - ClientOrigin(widget_);
            return !RunAll(wheel, notches, ModifierBitsOf(w->modifiers()), p.x(), p.y());
        }
        default:
            return false;
        }
    }

private:
    void RunLost() {
        for (auto& h : pressLost) {
            if (h) Guard(h);
        }
    }

    // The held press ends without our release hooks.
    void PressLost() {
        if (!routed || !pressed_) return;
        // Cleared before the hooks run, so a hook that hides the widget or deactivates its window
        // does not report the same press again.
        pressed_ = {};
        RunLost();
    }

    // The control under the pointer when it is not this widget or one of its children.
    QWidget* ElsewhereUnder(const QPoint& global) const {
        // Null also covers a pointer over no widget of this application; the pressing widget then
        // keeps the event.
        QWidget* under = QApplication::widgetAt(global);
        if (!under || under == widget_ || widget_->isAncestorOf(under)) return nullptr;
        return under;
    }

    // True when the event was taken care of here (routed elsewhere, or the press ended).
    bool RouteHeld(QEvent* e) {
        switch (e->type()) {
        case QEvent::Hide:
            PressLost();
            return true;
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!(m->buttons() & pressed_)) {  // the release never came
                PressLost();
                return false;  // a plain move now
            }
            const QPoint global = m->globalPosition().toPoint();
            // Over no window of ours the move belongs to whatever is there: nobody here
            // follows it, so a drag goes only as far as the pointer travels over our controls.
            if (!QApplication::widgetAt(global)) return true;
            QWidget* under = ElsewhereUnder(global);
            if (!under) return false;
            if (Hooks* h = FindHooks(under)) {
                h->RunRouted(h->move, global, ButtonBitsOf(m->buttons()),
                             ModifierBitsOf(m->modifiers()));
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            if (!(pressed_ & m->button())) return false;
            const QPoint global = m->globalPosition().toPoint();
            QWidget* under = ElsewhereUnder(global);
            if (!under) return false;
            pressed_ &= ~m->button();
            if (Hooks* h = FindHooks(under)) {
                h->RunRouted(h->up, global, ButtonBitsOf(m->button()),
                             ModifierBitsOf(m->modifiers()));
            }
            if (!pressed_) RunLost();
            return true;
        }
        default:
            return false;
        }
    }

    // Qt passes a mouse event a child did not take on to its parent; those are not ours.
    bool FromChild(const QPoint& pos) const { return widget_->childAt(pos) != nullptr; }

    bool RunMouse(std::vector<MouseHook>& list, QMouseEvent* m, int buttons) {
        // No hooks means no veto, so Qt's handling goes ahead.
        if (list.empty()) return true;
        const QPoint p = m->position().toPoint() - ClientOrigin(widget_);
        return RunAll(list, buttons, ModifierBitsOf(m->modifiers()), p.x(), p.y());
    }

    QWidget* widget_;
    // Buttons pressed on this widget and not yet released, as far as its filter has seen.
    Qt::MouseButtons pressed_;
    // Wheel units short of a full notch, between -119 and 119 after each event, with the sign of
    // the turn.
    int wheelRest_ = 0;
};

// Searches direct children only. The name narrows the search and dynamic_cast confirms the type;
// qobject_cast is no option because Hooks has no Q_OBJECT.
Hooks* FindHooks(QWidget* w) {
    for (QObject* c : w->children()) {
        if (c->objectName() == QLatin1String("gui.hooks")) {
            if (auto* h = dynamic_cast<Hooks*>(c)) return h;
        }
    }
    return nullptr;
}

Hooks* HooksOf(QWidget* w) {
    if (Hooks* h = FindHooks(w)) return h;
    // Not a leak: the constructor passes the widget as parent, which deletes the filter.
    return new Hooks(w);
}

}  // namespace

void OnMouseDown(QWidget* w, MouseHook hook) { HooksOf(w)->down.push_back(std::move(hook)); }
void OnMouseUp(QWidget* w, MouseHook hook) { HooksOf(w)->up.push_back(std::move(hook)); }
void OnMouseMove(QWidget* w, MouseHook hook) {
    // Without tracking, Qt sends moves only while a button is held.
    w->setMouseTracking(true);
    HooksOf(w)->move.push_back(std::move(hook));
}
void OnHover(QWidget* w, std::function<void(int, int)> hook) {
    OnMouseMove(w, [hook = std::move(hook)](int, int, int x, int y) {
        if (hook) hook(x, y);
        return true;
    });
}
void OnDoubleClick(QWidget* w, MouseHook hook) { HooksOf(w)->dblclick.push_back(std::move(hook)); }
void OnKeyDown(QWidget* w, KeyHook hook) { HooksOf(w)->keyDown.push_back(std::move(hook)); }

void RouteHeldPointer(QWidget* w) {
    Hooks* h = HooksOf(w);
    if (h->routed) return;
    h->routed = true;
    // The window is looked up now, so call this once the widget sits in its final window; the
    // filter does not follow a later change of parent.
    w->window()->installEventFilter(h);
}
void OnHeldPressLost(QWidget* w, PlainHook hook) {
    HooksOf(w)->pressLost.push_back(std::move(hook));
}
QPoint LastPointerPosition() { return g_lastPointer; }
void OnWheel(QWidget* w, WheelHook hook) { HooksOf(w)->wheel.push_back(std::move(hook)); }

void OnClicked(QAbstractButton* button, PlainHook hook) {
    // The button is also the context object, so the connection ends with it. A click while events
    // are held is dropped, not queued.
    QObject::connect(button, &QAbstractButton::clicked, button, [hook = std::move(hook)] {
        if (!EventsHeld() && hook) Guard(hook);
    });
}

void OnActivated(QComboBox* combo, std::function<void(int)> hook) {
    QObject::connect(combo, &QComboBox::activated, combo, [hook = std::move(hook)](int index) {
        if (!EventsHeld() && hook) Guard([&] { hook(index); });
    });
}

void OnTriggered(QAction* action, PlainHook hook) {
    QObject::connect(action, &QAction::triggered, action, [hook = std::move(hook)] {
        if (!EventsHeld() && hook) Guard(hook);
    });
}

}  // namespace gui
