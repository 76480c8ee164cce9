// Shared steps of the workspace tests: the fixture of a test of MainWindow, a picture put
// straight into the view, and the frame put at a place.
#pragma once

#include <gtest/gtest.h>
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "workspace/capture_frame.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

#include "common/program_records.h"

namespace testsupport {

// A test of MainWindow: a fresh start (records reset, earlier windows gone), then MainWindow
// loaded and shown.
class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        LoadMainWindow();
    }
};

// A fresh MainWindow, shown and active (so that focus moves as for a user), with no picture
// and no tool left over from an earlier test of the same process.
inline bool LoadActiveMainWindow() {
    ResetProgramRecords();
    LoadMainWindow();
    Main().window->activateWindow();
    return QTest::qWaitForWindowActive(Main().window);
}

// The picture as a load leaves it (scrolled to the middle), shown at `zoom`.
inline void ShowInView(const QImage& picture, double zoom = 1.0) {
    PictureView.pictureHandle = picture;
    PictureView.hasPicture = 1;
    PictureView.zoom = zoom;
    PictureView.hScrollFraction = 0.5;
    PictureView.vScrollFraction = 0.5;
    RebuildView();
}

// Chooses `item` the way a user does: opens the menu of MainWindow's menu bar that holds it
// and clicks the item. False when no menu holds it or the menu does not open.
inline bool ChooseFromMenu(QAction* item) {
    const QList<QAction*> menus = Main().menubar->actions();
    for (QAction* title : menus) {
        QMenu* menu = title->menu();
        if (!menu || !menu->actions().contains(item)) continue;
        menu->popup(Main().window->mapToGlobal(QPoint(0, 0)));
        if (!QTest::qWaitForWindowExposed(menu)) return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return true;
    }
    return false;
}

inline QImage PlainPicture(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

inline void PutFrame(int left, int top, int width, int height) {
    CaptureFrame.left = left;
    CaptureFrame.top = top;
    CaptureFrame.width = width;
    CaptureFrame.height = height;
    PlaceCapturePanel();
    RefreshViewPanel();
}

}  // namespace testsupport
