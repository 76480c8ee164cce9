// A top-level window of the program, laid out from a .ui file with absolute geometry.
//
// Life of a window:
//   auto* w = new MyWindow;            // a FormWindow (or subclass)
//   w->Load([&](gui::FormWindow* self) { ui.setupUi(self); /* wire handlers */ });
// Load builds the window with events held (no handler, hook, edit-box or timer event runs),
// then runs the created handler with events live (a code resize inside it raises the resized
// handler at once, nested, when the size really changes), then raises moved and resized once
// more, then shows the window. LoadHidden does the same without showing it. Loading a window
// that is already loaded builds nothing and raises nothing: Load shows it, restores it when
// minimised, and activates it.
//
// The client area is the central widget: the window without its menu bar. Put the toolbar and
// the status bar as children of the central widget (not in QMainWindow's toolbar areas), so they
// belong to the client area and client coordinates match the layout. The outer size is the
// window with its menu bar; the decorations a window manager may add (known only some time after
// the window is mapped, absent offscreen and on a bare X server) are not counted, so
// OuterSize() - ClientSize() is the same before and after showing.
//
// A code resize (SetOuterSize, SetClientSize) raises the resized handler synchronously; the
// user's resizes, maximising and restoring from minimised or maximised raise it too. A close by
// the user asks the close-query handler (false keeps the window open), then runs the destroyed
// handler and deletes the window later. CloseFromCode skips the close query, runs the destroyed
// handler at once, hides the window and deletes it later.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <functional>

class QEventLoop;

namespace gui {

// While one of these lives, no event reaches the program's handlers.
class HoldEvents {
public:
    HoldEvents();
    ~HoldEvents();
    HoldEvents(const HoldEvents&) = delete;
    HoldEvents& operator=(const HoldEvents&) = delete;
};
bool EventsHeld();

class FormWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit FormWindow(QWidget* parent = nullptr);
    ~FormWindow() override;

    void Load(const std::function<void(FormWindow*)>& build);
    void LoadHidden(const std::function<void(FormWindow*)>& build);
    // Shows a loaded window (again); a window shown before raises nothing new here.
    void Show();
    // Shows the window modally: the program's other windows are disabled until it closes, and
    // this call returns after it has been destroyed.
    void ShowModal();
    void CloseFromCode();
    bool Closing() const { return closing_; }  // true once the destroyed handler has run

    void SetCreatedHandler(std::function<void()> h) { onCreated_ = std::move(h); }
    void SetMovedHandler(std::function<void()> h) { onMoved_ = std::move(h); }
    void SetResizedHandler(std::function<void()> h) { onResized_ = std::move(h); }
    // Returns false to keep the window open.
    void SetCloseQueryHandler(std::function<bool()> h) { onCloseQuery_ = std::move(h); }
    void SetDestroyedHandler(std::function<void()> h) { onDestroyed_ = std::move(h); }

    // Position of the window (its frame, where there is one) in screen pixels.
    QPoint Position() const;
    void SetPosition(int x, int y);
    void CentreOnScreen();
    QSize OuterSize() const;
    QSize ClientSize() const;
    int OuterWidth() const { return OuterSize().width(); }
    int OuterHeight() const { return OuterSize().height(); }
    int ClientWidth() const { return ClientSize().width(); }
    int ClientHeight() const { return ClientSize().height(); }
    void SetOuterSize(int width, int height);
    void SetClientSize(int width, int height);
    // The frame's extra size: OuterSize() - ClientSize().
    QSize FrameExtra() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build(const std::function<void(FormWindow*)>& build);
    void RaiseResizedIfChanged(const QSize& windowSize);
    void RaiseResized();
    void RaiseMovedIfChanged(const QPoint& pos);
    void RunDestroyed();
    int MenuHeight() const;

    QEventLoop* modalLoop_ = nullptr;
    bool loaded_ = false;
    bool shownOnce_ = false;
    bool placing_ = false;
    bool closing_ = false;
    bool destroyedRun_ = false;
    QSize reportedSize_;  // window size (without frame) last reported to the resized handler
    QPoint reportedPos_;
    QSize pendingSize_;         // size asked for by code, until the window system confirms it
    unsigned raisedCount_ = 0;  // resized events raised so far
    std::function<void()> onCreated_, onMoved_, onResized_, onDestroyed_;
    std::function<bool()> onCloseQuery_;
};

}  // namespace gui
