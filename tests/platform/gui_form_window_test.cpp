// Form windows: the created -> moved -> resized -> shown order, synchronous resized on code
// resizes, closing from code and by the user.
#include <gtest/gtest.h>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/edit_box.h"
#include "platform/gui/events.h"
#include "platform/gui/form_window.h"

namespace {

// Every handler of a test appends to one list, so comparing the joined text checks the order of
// events as well as their number.
struct Journal {
    QStringList lines;
    void Note(const QString& s) { lines << s; }
    std::string Text() const { return lines.join(", ").toStdString(); }
};

// A window that writes its events into a journal: shown/hidden through an event filter.
struct Recorder : QObject {
    Journal* journal;
    explicit Recorder(Journal* j) : journal(j) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) journal->Note("shown");
        // False lets the event go on to the window, so recording does not alter its behaviour.
        return false;
    }
};

// The handlers keep a reference to the journal and the plain window pointer, so the journal must
// live for as long as the window can still raise events. The resized entry holds the client size
// at the moment of the call.
void Wire(gui::FormWindow* w, Journal& j) {
    w->SetCreatedHandler([&j] { j.Note("created"); });
    w->SetMovedHandler([&j] { j.Note("moved"); });
    w->SetResizedHandler([&j, w] {
        j.Note(QStringLiteral("resized %1x%2").arg(w->ClientWidth()).arg(w->ClientHeight()));
    });
    w->SetDestroyedHandler([&j] { j.Note("destroyed"); });
}

TEST(FormWindow, LoadRunsCreatedMovedResizedThenShows) {
    Journal j;
    Recorder rec(&j);
    auto* w = new gui::FormWindow;
    // Installed before Load, because Load itself shows the window.
    w->installEventFilter(&rec);
    gui::EditBox* box = nullptr;
    // The callback builds the window while its events are held. Once it returns, Load raises
    // created, moved and resized, one time each, and only then shows the window. The box's change
    // is dropped and not made up for later.
    w->Load([&](gui::FormWindow* self) {
        Wire(self, j);
        auto* central = new QWidget(self);
        self->setCentralWidget(central);
        box = new gui::EditBox(central);
        box->SetChangeHandler([&j] { j.Note("box changed"); });
        box->SetTextFromCode("160");  // held: no event while the window is being created
        self->resize(300, 200);       // held too
        self->move(40, 30);
    });
    EXPECT_EQ(j.Text(), "created, moved, resized 300x200, shown");
    EXPECT_EQ(box->text(), "160");
    w->CloseFromCode();
    QApplication::processEvents();
}

TEST(FormWindow, CodeResizeInsideCreatedRaisesResizedAtOnceOnlyWhenTheSizeChanges) {
    Journal j;
    auto* w = new gui::FormWindow;
    w->Load([&](gui::FormWindow* self) {
        Wire(self, j);
        self->setCentralWidget(new QWidget(self));
        self->resize(594, 414);
        // Replaces the handler set by Wire, so "created" is noted once.
        self->SetCreatedHandler([&j, self] {
            j.Note("created");
            // The new size differs from 594x414, so the resized handler runs inside this call and
            // its entry lands before the next note.
            self->SetClientSize(586, 360);
            j.Note("after first resize");
            self->SetClientSize(586, 360);  // same size: nothing
            j.Note("after second resize");
        });
    });
    // The last two entries come from the normal load sequence. It raises resized even though the
    // created handler has already reported the same size.
    EXPECT_EQ(j.Text(),
              "created, resized 586x360, after first resize, after second resize, moved, "
              "resized 586x360");
    EXPECT_EQ(w->ClientSize(), QSize(586, 360));
    w->CloseFromCode();
    QApplication::processEvents();
}

TEST(FormWindow, ClientSizeLeavesOutTheMenuBar) {
    auto* w = new gui::FormWindow;
    w->Load([&](gui::FormWindow* self) {
        // The menu bar takes height from the window but does not count as client area. A client
        // height of 360 must therefore be left for the central widget below the bar.
        self->menuBar()->addMenu("文件")->addAction("打开");
        self->setCentralWidget(new QWidget(self));
    });
    w->SetClientSize(586, 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    EXPECT_EQ(w->ClientSize(), QSize(586, 360));
    EXPECT_EQ(w->centralWidget()->size(), QSize(586, 360));
    // FrameExtra is the whole difference between outer and client size. With a menu bar present,
    // its height can't be zero.
    EXPECT_EQ(w->OuterSize() - w->FrameExtra(), w->ClientSize());
    EXPECT_GT(w->FrameExtra().height(), 0);
    w->CloseFromCode();
    QApplication::processEvents();
}

TEST(FormWindow, ResizedHandlerRunsNestedFromAnotherHandler) {
    Journal j;
    auto* w = new gui::FormWindow;
    gui::EditBox* width = nullptr;
    w->Load([&](gui::FormWindow* self) {
        self->setCentralWidget(new QWidget(self));
        self->resize(300, 200);
        width = new gui::EditBox(self->centralWidget());
        // The box is captured by reference to the test's local variable, which outlives every call
        // of this handler.
        width->SetChangeHandler([&j, self, &width] {
            j.Note("width changed");
            // Runs the resized handler before it returns, nested in the change handler. Its entry
            // therefore stands between the two notes.
            self->SetOuterSize(width->IntValue(), 200);
            j.Note("width handled");
        });
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    // Set only after loading, so the resized event of the load sequence is not in the journal.
    w->SetResizedHandler(
        [&j, w] { j.Note(QStringLiteral("resized outer %1").arg(w->OuterWidth())); });
    width->SetTextFromCode("400");
    EXPECT_EQ(j.Text(), "width changed, resized outer 400, width handled");
    EXPECT_EQ(w->OuterSize(), QSize(400, 200));
    QApplication::processEvents();  // the window system's confirmation raises nothing more
    EXPECT_EQ(j.lines.size(), 3) << j.Text();
    w->CloseFromCode();
    QApplication::processEvents();
}

// Restoring raises the resized handler, also when the restored size is the one the window
// had before it was minimised or maximised.
TEST(FormWindow, RestoringFromMinimisedOrMaximisedRaisesResized) {
    // Each state gets a new window and journal, so nothing carries over from one round to the
    // next.
    for (const Qt::WindowState state : {Qt::WindowMinimized, Qt::WindowMaximized}) {
        const bool maximised = state == Qt::WindowMaximized;
        SCOPED_TRACE(maximised ? "maximised" : "minimised");
        Journal j;
        auto* w = new gui::FormWindow;
        w->Load([&](gui::FormWindow* self) {
            self->setCentralWidget(new QWidget(self));
            self->resize(200, 100);
        });
        // Wired after Load, so the journal starts without the loading events.
        Wire(w, j);
        w->setWindowState(state);
        if (maximised) {
            // The window system applies a maximise in its own time, so the test waits until the
            // width really changes. Minimising leaves the client size at 200x100, which gives no
            // such sign to wait for, and the pending events are just processed.
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->ClientWidth() != 200; }));
            ASSERT_FALSE(j.lines.isEmpty()) << "maximised";
        } else {
            QApplication::processEvents();
        }
        // Cleared so that a "resized 200x100" found below can only come from restoring.
        j.lines.clear();
        w->setWindowState(Qt::WindowNoState);
        if (maximised) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->ClientWidth() == 200; }));
        } else {
            QApplication::processEvents();
        }
        // Other events may be noted as well, so the entry is searched for and not compared with
        // the whole journal.
        EXPECT_TRUE(j.lines.contains("resized 200x100")) << j.Text();
        w->CloseFromCode();
        QApplication::processEvents();
    }
}

TEST(FormWindow, LoadingALoadedWindowOpensNoSecondOneAndActivatesIt) {
    Journal j;
    int builds = 0;
    auto* w = new gui::FormWindow;
    const auto build = [&](gui::FormWindow* self) {
        ++builds;
        Wire(self, j);
        self->setCentralWidget(new QWidget(self));
        self->resize(120, 80);
    };
    // Builds the window and raises its load events but does not show it.
    w->LoadHidden(build);
    EXPECT_FALSE(w->isVisible());
    j.lines.clear();
    // The window is already loaded, so the callback is not run again and no event is raised. The
    // call only shows and activates the window.
    w->Load(build);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(j.Text(), "");
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    w->CloseFromCode();
    QApplication::processEvents();
}

TEST(FormWindow, CloseFromCodeRunsDestroyedWithoutTheCloseQuery) {
    Journal j;
    // QPointer turns null when the window is deleted, which lets the test see the deletion without
    // touching freed memory.
    QPointer<gui::FormWindow> w = new gui::FormWindow;
    w->Load([&](gui::FormWindow* self) { Wire(self, j); });
    // Would refuse any close that asked it. The journal shows that closing from code never does.
    w->SetCloseQueryHandler([&j] {
        j.Note("query");
        return false;
    });
    j.lines.clear();
    w->CloseFromCode();
    EXPECT_EQ(j.Text(), "destroyed");
    // The window is hidden and its destroyed handler has run, but the object lives on until the
    // deferred deletion below, so it can still be asked.
    EXPECT_TRUE(w->Closing());
    EXPECT_FALSE(w->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST(FormWindow, UserCloseAsksTheCloseQueryAndFalseKeepsTheWindow) {
    Journal j;
    bool allow = false;
    QPointer<gui::FormWindow> w = new gui::FormWindow;
    w->Load([&](gui::FormWindow* self) { Wire(self, j); });
    w->SetCloseQueryHandler([&] {
        j.Note("query");
        return allow;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    j.lines.clear();
    // The query answers false here, so the window stays visible and no destroyed event follows.
    w->close();
    EXPECT_EQ(j.Text(), "query");
    EXPECT_TRUE(w->isVisible());
    allow = true;
    w->close();
    // The second close asks again, and destroyed comes only after the query has said yes.
    EXPECT_EQ(j.Text(), "query, query, destroyed");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST(FormWindow, ShowModalDisablesOtherWindowsAndReturnsWhenClosed) {
    Journal j;
    auto* owner = new gui::FormWindow;
    owner->Load([](gui::FormWindow* self) { self->setCentralWidget(new QWidget(self)); });
    auto* dialog = new gui::FormWindow;
    dialog->LoadHidden([&](gui::FormWindow* self) { Wire(self, j); });
    bool ownerBlocked = false;
    // Queued before ShowModal, which returns only when the dialog is closed. The timer fires
    // inside that wait, where the dialog must be the active modal widget, and then ends it.
    QTimer::singleShot(0, [&] {
        ownerBlocked = QApplication::activeModalWidget() == dialog;
        dialog->CloseFromCode();
    });
    dialog->ShowModal();
    EXPECT_TRUE(ownerBlocked);
    // The journal also holds the load events, so only its end is checked.
    EXPECT_TRUE(j.lines.endsWith("destroyed")) << j.Text();
    owner->CloseFromCode();
    QApplication::processEvents();
}

TEST(FormWindow, ButtonPressedOnAPanelKeepsTheMouseUntilReleasedOutside) {
    auto* w = new gui::FormWindow;
    gui::DrawingPanel* panel = nullptr;
    w->Load([&](gui::FormWindow* self) {
        self->setCentralWidget(new QWidget(self));
        self->resize(300, 200);
        panel = new gui::DrawingPanel(self->centralWidget());
        panel->setGeometry(10, 10, 100, 100);
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    std::vector<std::tuple<char, int, int, int>> seen;
    gui::OnMouseMove(panel, [&](int b, int, int x, int y) {
        seen.emplace_back('m', b, x, y);
        return true;
    });
    gui::OnMouseUp(panel, [&](int b, int, int x, int y) {
        seen.emplace_back('u', b, x, y);
        return true;
    });
    QWindow* win = w->windowHandle();
    const QPoint origin = panel->mapTo(w, QPoint(0, 0));
    // The events go to the native window, so Qt chooses the receiving widget. After a press inside
    // the panel it stays the receiver, even while the pointer is outside.
    QTest::mousePress(win, Qt::LeftButton, {}, origin + QPoint(50, 50));
    QTest::mouseMove(win, origin + QPoint(150, 60));
    QTest::mouseRelease(win, Qt::LeftButton, {}, origin + QPoint(160, 70));
    // The panel is 100 pixels wide, so x 150 is beyond its right side. The position is still given
    // in the panel's own pixels, with the left button as 1.
    const auto outside = std::make_tuple('m', 1, 150, 60);
    // Searched for, since the panel may have been sent other moves as well.
    EXPECT_NE(std::find(seen.begin(), seen.end(), outside), seen.end());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::make_tuple('u', 1, 160, 70));
    w->CloseFromCode();
    QApplication::processEvents();
}

}  // namespace
