// The capture frame's outline, the panel kept on it, and the arrow buttons' press and hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <set>
#include <utility>

#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "workspace/capture_frame.h"
#include "workspace/main_window.h"
#include "workspace/records.h"

#include "common/view_fixture.h"

namespace {

class CaptureFrameTest : public testsupport::MainWindowTest {
protected:
    // A grey picture as large as the view, loaded and shown.
    static void ShowPicture() {
        testsupport::ShowInView(testsupport::PlainPicture(411, 279, QColor(128, 128, 128)));
    }

    static void PutFrame(int left, int top, int width, int height) {
        testsupport::PutFrame(left, top, width, height);
    }
};

TEST_F(CaptureFrameTest, OutlineLeavesTheRegionAndOneGapColumnAndRowFree) {
    ShowPicture();
    PutFrame(100, 50, 160, 210);
    MainWindowUi& ui = Main();
    const QImage& view = ui.可视画板->Bitmap();
    const QImage& display = ui.显图画板->Bitmap();

    std::set<std::pair<int, int>> outline;
    for (int x = 99; x <= 260; ++x) {
        outline.insert({x, 49});
        outline.insert({x, 261});
    }
    for (int y = 49; y <= 260; ++y) {
        outline.insert({99, y});
        outline.insert({261, y});
    }
    const QRgb yellow = qRgb(255, 255, 0);
    int wrong = 0;
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            const QRgb expected = outline.count({x, y}) ? yellow : display.pixel(x, y);
            if (view.pixel(x, y) != expected && ++wrong <= 5) {
                ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(view.pixel(261, 261), yellow);  // the far corner stays undrawn
    EXPECT_NE(view.pixel(260, 100), yellow);  // the gap column
    EXPECT_NE(view.pixel(100, 260), yellow);  // the gap row

    EXPECT_EQ(gui::Left(ui.截图画板), 100);
    EXPECT_EQ(gui::Top(ui.截图画板), 50);
    EXPECT_EQ(gui::Width(ui.截图画板), 160);
    EXPECT_EQ(gui::Height(ui.截图画板), 210);
}

TEST_F(CaptureFrameTest, NoOutlineWithoutPictureButThePanelIsPlaced) {
    MainWindowUi& ui = Main();
    const QImage before = ui.可视画板->Bitmap();
    PutFrame(10, 20, 30, 40);
    EXPECT_EQ(ui.可视画板->Bitmap(), before);
    EXPECT_EQ(gui::Left(ui.截图画板), 10);
    EXPECT_EQ(gui::Top(ui.截图画板), 20);
    EXPECT_EQ(gui::Width(ui.截图画板), 30);
    EXPECT_EQ(gui::Height(ui.截图画板), 40);
}

// A press moves one pixel at once; the first nine ticks move nothing, then every tick moves.
TEST_F(CaptureFrameTest, HoldRepeatsFromTheTenthTick) {
    ShowPicture();
    PutFrame(100, 50, 160, 210);
    MainWindowUi& ui = Main();
    struct Case {
        QPushButton* button;
        int ticks;
        int dx, dy;
    };
    const Case cases[] = {
        {ui.右移按钮, 0, 1, 0},   {ui.右移按钮, 9, 1, 0},  {ui.右移按钮, 10, 2, 0},
        {ui.右移按钮, 12, 4, 0},  {ui.左移按钮, 9, -1, 0}, {ui.左移按钮, 11, -3, 0},
        {ui.上移按钮, 10, 0, -2}, {ui.下移按钮, 9, 0, 1},  {ui.下移按钮, 10, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString() + " ticks " + std::to_string(c.ticks));
        const int left = CaptureFrame.left, top = CaptureFrame.top;
        QTest::mousePress(c.button, Qt::LeftButton);
        EXPECT_TRUE(c.button->isDown());
        EXPECT_EQ(ui.截图时钟->Interval(), 5);
        for (int i = 0; i < c.ticks; ++i) OnFrameMoveTimerTick();
        QTest::mouseRelease(c.button, Qt::LeftButton);
        EXPECT_EQ(CaptureFrame.left - left, c.dx);
        EXPECT_EQ(CaptureFrame.top - top, c.dy);
        EXPECT_EQ(ui.截图时钟->Interval(), 0);
        EXPECT_EQ(HoldRepeat.frameUpHeld + HoldRepeat.frameDownHeld + HoldRepeat.frameLeftHeld +
                      HoldRepeat.frameRightHeld,
                  0);
        // Ticks after the release move nothing.
        for (int i = 0; i < 12; ++i) OnFrameMoveTimerTick();
        EXPECT_EQ(CaptureFrame.left - left, c.dx);
        EXPECT_EQ(CaptureFrame.top - top, c.dy);
        EXPECT_EQ(gui::Left(ui.截图画板), CaptureFrame.left);
        EXPECT_EQ(gui::Top(ui.截图画板), CaptureFrame.top);
        EXPECT_EQ(ui.可视画板->Bitmap().pixel(CaptureFrame.left - 1, CaptureFrame.top - 1),
                  qRgb(255, 255, 0));
    }
}

// Over the real timer: a held button moves the frame at the press, then on the timer's ticks
// from the tenth on, until the release; after it nothing moves.
TEST_F(CaptureFrameTest, HeldButtonMovesOnTheTimerUntilReleased) {
    ShowPicture();
    PutFrame(100, 50, 160, 210);
    MainWindowUi& ui = Main();
    QTest::mousePress(ui.下移按钮, Qt::LeftButton);
    EXPECT_EQ(CaptureFrame.top, 51);
    ASSERT_TRUE(QTest::qWaitFor([] { return CaptureFrame.top >= 52; }, 5000));
    EXPECT_GE(HoldRepeat.ticks, 10);
    ASSERT_TRUE(QTest::qWaitFor([] { return CaptureFrame.top >= 55; }, 5000));
    QTest::mouseRelease(ui.下移按钮, Qt::LeftButton);
    const int released = CaptureFrame.top;
    QTest::qWait(60);
    EXPECT_EQ(CaptureFrame.top, released);
    EXPECT_EQ(CaptureFrame.left, 100);
    EXPECT_EQ(gui::Top(ui.截图画板), released);
    EXPECT_EQ(ui.可视画板->Bitmap().pixel(99, released - 1), qRgb(255, 255, 0));
}

// Whatever had the focus, a press and release of an arrow button leaves it on the view, so
// that the arrow keys move the picture next.
TEST_F(CaptureFrameTest, ReleaseGivesTheViewTheFocus) {
    ShowPicture();
    MainWindowUi& ui = Main();
    ui.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.window));
    for (QPushButton* button : {ui.上移按钮, ui.下移按钮, ui.左移按钮, ui.右移按钮}) {
        SCOPED_TRACE(button->text().toStdString());
        ui.像宽编辑框->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), ui.像宽编辑框);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), ui.可视画板);
    }
}

TEST_F(CaptureFrameTest, PressWithoutPictureIsRefused) {
    MainWindowUi& ui = Main();
    const int left = CaptureFrame.left, top = CaptureFrame.top;
    gui::DialogScript script;
    QTest::mousePress(ui.左移按钮, Qt::LeftButton);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].text, QStringLiteral("请打开一张图片或拍照一幅图象再进行操作。"));
    EXPECT_EQ(script.Shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(script.Shown()[0].icon, gui::Icon::None);
    EXPECT_FALSE(ui.左移按钮->isDown());  // the press never reached the button
    EXPECT_EQ(HoldRepeat.frameLeftHeld, 0);
    QTest::mouseRelease(ui.左移按钮, Qt::LeftButton);
    OnFrameMoveTimerTick();
    EXPECT_EQ(CaptureFrame.left, left);
    EXPECT_EQ(CaptureFrame.top, top);
    EXPECT_EQ(ui.截图时钟->Interval(), 0);
}

// Keys and double clicks are no presses: only the left-button press moves the frame.
TEST_F(CaptureFrameTest, SpaceAndDoubleClickMoveNothing) {
    ShowPicture();
    MainWindowUi& ui = Main();
    const int left = CaptureFrame.left;
    ui.右移按钮->setFocus();
    QTest::keyClick(ui.右移按钮, Qt::Key_Space);
    EXPECT_EQ(CaptureFrame.left, left);
    // A quick double click arrives as press, release, double click, release.
    QTest::mousePress(ui.右移按钮, Qt::LeftButton);
    QTest::mouseRelease(ui.右移按钮, Qt::LeftButton);
    QTest::mouseDClick(ui.右移按钮, Qt::LeftButton);
    QTest::mouseRelease(ui.右移按钮, Qt::LeftButton);
    EXPECT_EQ(CaptureFrame.left - left, 1);
}

// Through the window system a quick double click is press, release, a second press that
// Qt marks as the cause of a double click, the double click itself and a release: only the
// first press moves the frame, and the second starts no hold.
TEST_F(CaptureFrameTest, DoubleClickThroughTheWindowMovesOnePixel) {
    ShowPicture();
    MainWindowUi& ui = Main();
    QWindow* window = ui.window->windowHandle();
    ASSERT_NE(window, nullptr);
    for (QPushButton* button : {ui.右移按钮, ui.下移按钮}) {
        SCOPED_TRACE(button->text().toStdString());
        const int left = CaptureFrame.left, top = CaptureFrame.top;
        const QPoint at =
            button->mapTo(ui.window, QPoint(button->width() / 2, button->height() / 2));
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        EXPECT_EQ(CaptureFrame.left - left + CaptureFrame.top - top, 1);
        EXPECT_EQ(HoldRepeat.frameRightHeld + HoldRepeat.frameDownHeld, 0);
        EXPECT_EQ(ui.截图时钟->Interval(), 0);
        // A single click through the same path still moves one pixel.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        EXPECT_EQ(CaptureFrame.left - left + CaptureFrame.top - top, 2);
    }
}

// The release of a button that lost the mouse never arrives; the hold ends all the same.
TEST_F(CaptureFrameTest, LosingTheWindowOrTheMouseEndsAHold) {
    ShowPicture();
    MainWindowUi& ui = Main();
    for (QEvent::Type lost : {QEvent::WindowDeactivate, QEvent::UngrabMouse}) {
        SCOPED_TRACE(static_cast<int>(lost));
        QTest::mousePress(ui.上移按钮, Qt::LeftButton);
        ASSERT_EQ(HoldRepeat.frameUpHeld, 1);
        QEvent event(lost);
        QCoreApplication::sendEvent(ui.上移按钮, &event);
        EXPECT_EQ(HoldRepeat.frameUpHeld, 0);
        EXPECT_EQ(ui.截图时钟->Interval(), 0);
        const int top = CaptureFrame.top;
        for (int i = 0; i < 12; ++i) OnFrameMoveTimerTick();
        EXPECT_EQ(CaptureFrame.top, top);
        QTest::mouseRelease(ui.上移按钮, Qt::LeftButton);
    }
}

}  // namespace
