// Shared steps of the retouching tests: a fresh MainWindow with its EditToolWindow, a picture
// in the view, and the mouse driven through the windows as the window system delivers it
// (so Qt's own grab of the pressed widget is in play).
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "common/view_fixture.h"
#include "platform/gui/events.h"
#include "workspace/edit_tool_window.h"
#include "workspace/edit_tools.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

namespace testsupport {

// The fresh start of MainWindowTest: the windows of earlier tests are gone (none is under the
// pointer) and the records are new.
class EditFixture : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main().window));
    }
    void TearDown() override {
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, QPoint(1, 1));  // no button stays held
        MainWindowTest::TearDown();
    }

    static QWindow* Win() { return Main().window->windowHandle(); }
    // A point in MainWindow's pixels from a control's client pixels.
    static QPoint At(QWidget* w, int x, int y) {
        return w->mapTo(Main().window, QPoint(x, y) + gui::ClientOrigin(w));
    }
    static QPoint View(int x, int y) { return At(Main().可视画板, x, y); }
    // A point over another control, in MainWindow's pixels (also outside it).
    static QPoint Over(QWidget* w, int x, int y) {
        return Main().window->mapFromGlobal(w->mapToGlobal(QPoint(x, y)));
    }

    static void Press(QPoint p) { QTest::mousePress(Win(), Qt::LeftButton, {}, p); }
    static void MoveTo(QPoint p) { QTest::mouseMove(Win(), p); }
    static void Release(QPoint p) { QTest::mouseRelease(Win(), Qt::LeftButton, {}, p); }
    static void RightClick(QPoint p) { QTest::mouseClick(Win(), Qt::RightButton, {}, p); }

    // Opens the tool window through 文件 → 编辑 with a white picture of that size shown.
    static void OpenTools(int width = 411, int height = 279, double zoom = 1.0,
                          QColor colour = Qt::white) {
        ShowInView(PlainPicture(width, height, colour), zoom);
        Main().menuEdit->trigger();
        ASSERT_EQ(EditTools.toolWindowShown, 1);
    }
    // The pen on, with that width typed into LineWidthBox.
    static void PenOn(const char* width = "1") {
        EditToolWindowUi& t = Tools();
        if (!t.画笔选择框->isChecked()) QTest::mouseClick(t.画笔选择框, Qt::LeftButton);
        t.线宽编辑框->setFocus();
        t.线宽编辑框->selectAll();
        QTest::keyClicks(t.线宽编辑框, width);
    }
};

}  // namespace testsupport
