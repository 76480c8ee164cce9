// Top-level windows with the framework's event order.
#include "platform/gui/form_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include "platform/gui/fatal.h"

namespace gui {
namespace {
int g_held = 0;
}

HoldEvents::HoldEvents() { ++g_held; }
HoldEvents::~HoldEvents() { --g_held; }
bool EventsHeld() { return g_held > 0; }

FormWindow::FormWindow(QWidget* parent) : QMainWindow(parent) {}

FormWindow::~FormWindow() {
    if (loaded_ && !destroyedRun_) RunDestroyed();
}

void FormWindow::Build(const std::function<void(FormWindow*)>& build) {
    {
        HoldEvents hold;
        if (build) build(this);
    }
    loaded_ = true;
    reportedSize_ = size();
    reportedPos_ = pos();
    if (onCreated_) Guard(onCreated_);
    if (closing_) return;
    reportedPos_ = pos();
    if (onMoved_) Guard(onMoved_);
    if (closing_) return;
    RaiseResized();
}

void FormWindow::Load(const std::function<void(FormWindow*)>& build) {
    if (loaded_) {
        // Already loaded: no second build, the open window is shown, restored when minimised,
        // and activated.
        if (closing_) return;
        if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
        Show();
        raise();
        activateWindow();
        return;
    }
    Build(build);
    if (!closing_) Show();
}

void FormWindow::LoadHidden(const std::function<void(FormWindow*)>& build) {
    if (loaded_) return;
    Build(build);
}

void FormWindow::Show() {
    if (closing_) return;
    // The window system placing a window it shows for the first time is no move of ours.
    const bool first = !shownOnce_;
    shownOnce_ = true;
    if (first) placing_ = true;
    show();
    if (first) {
        placing_ = false;
        reportedPos_ = pos();
    }
}

void FormWindow::ShowModal() {
    if (closing_) return;
    setWindowModality(Qt::ApplicationModal);
    QPointer<FormWindow> self(this);
    Show();
    raise();
    activateWindow();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec();
    if (self) self->modalLoop_ = nullptr;
}

void FormWindow::RunDestroyed() {
    if (destroyedRun_) return;
    destroyedRun_ = true;
    closing_ = true;
    if (onDestroyed_ && !EventsHeld()) Guard(onDestroyed_);
    if (modalLoop_) modalLoop_->quit();
}

void FormWindow::CloseFromCode() {
    if (closing_) return;
    RunDestroyed();
    hide();
    deleteLater();
}

void FormWindow::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    if (onCloseQuery_ && !EventsHeld()) {
        if (!Guard(onCloseQuery_)) {
            event->ignore();
            return;
        }
    }
    event->accept();
    RunDestroyed();
    deleteLater();
}

int FormWindow::MenuHeight() const {
    QWidget* menu = menuWidget();
    if (!menu || menu->isHidden()) return 0;
    const int hfw = menu->heightForWidth(width());
    return hfw > 0 ? hfw : menu->sizeHint().height();
}

QPoint FormWindow::Position() const { return frameGeometry().topLeft(); }

void FormWindow::SetPosition(int x, int y) {
    move(x, y);
    RaiseMovedIfChanged(pos());
}

void FormWindow::CentreOnScreen() {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize outer = OuterSize();
    SetPosition(area.x() + (area.width() - outer.width()) / 2,
                area.y() + (area.height() - outer.height()) / 2);
}

QSize FormWindow::OuterSize() const { return pendingSize_.isValid() ? pendingSize_ : size(); }

QSize FormWindow::ClientSize() const {
    const QSize inner = OuterSize();
    return {inner.width(), std::max(0, inner.height() - MenuHeight())};
}

QSize FormWindow::FrameExtra() const { return OuterSize() - ClientSize(); }

void FormWindow::SetOuterSize(int w, int h) {
    const QSize inner(std::max(0, w), std::max(0, h));
    const unsigned raisedBefore = raisedCount_;
    resize(inner);
    // A window system that applies the size at once has raised the resized handler from the
    // resize event already, and that handler may have sized the window again: nothing is left
    // to do, and the size asked for here is no longer the one to report.
    if (raisedCount_ != raisedBefore) return;
    // The window system confirms a size it did not take at once later; a size taken at once
    // leaves nothing pending (an older pending size would hide it).
    pendingSize_ = size() != inner ? inner : QSize();
    RaiseResizedIfChanged(inner);
}

void FormWindow::SetClientSize(int w, int h) { SetOuterSize(w, std::max(0, h) + MenuHeight()); }

void FormWindow::RaiseResized() {
    ++raisedCount_;
    reportedSize_ = OuterSize();
    if (loaded_ && !closing_ && onResized_ && !EventsHeld()) Guard(onResized_);
}

void FormWindow::RaiseResizedIfChanged(const QSize& s) {
    if (s == reportedSize_) return;
    if (!loaded_ || EventsHeld()) {
        reportedSize_ = s;
        return;
    }
    RaiseResized();
}

void FormWindow::RaiseMovedIfChanged(const QPoint& p) {
    if (p == reportedPos_) return;
    reportedPos_ = p;
    if (placing_) return;
    if (loaded_ && !closing_ && onMoved_ && !EventsHeld()) Guard(onMoved_);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The widget's size, not the event's: a maximised window's resize event can still carry the
    // size it had before.
    if (pendingSize_.isValid() && (event->size() == pendingSize_ || size() == pendingSize_)) {
        pendingSize_ = QSize();
    }
    if (isMinimized()) return;
    RaiseResizedIfChanged(size());
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    RaiseMovedIfChanged(pos());
}

void FormWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* e = static_cast<QWindowStateChangeEvent*>(event);
    if ((e->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) {
        RaiseResized();  // restored: the size may be the same, the handler runs all the same
    }
}

}  // namespace gui
