// The batch frame over the live picture: its bars, the arrow pad and the drag of its bars.
#include <QLabel>
#include <QPushButton>
#include <QWindow>

#include "camera/preview_frame.h"
#include "camera_fixture.h"

namespace {

using testsupport::CameraWindowTest;

// Opens the camera window on a fake camera with batch mode on. Drags are sent to the native window
// rather than to a bar, so Qt itself finds the control under the pointer.
class PreviewFrameTest : public CameraWindowTest {
protected:
    CameraWindowUi& OpenInBatchMode() {
        // The fake camera and batch mode come before Open(), since the tests expect the frame and
        // its bars to be in place as soon as it returns.
        fake_.Install();
        BatchSession.batchModeOn = 1;
        return Open();
    }
    // Pointer events as the window system delivers them, at a point of a control.
    static QPoint At(QWidget* control, QPoint p = {2, 2}) {
        // Mouse events for a QWindow carry window coordinates, so a point of a control has to be
        // mapped first, whatever its parent is.
        return control->mapTo(Camera().window, p);
    }
    // The handle exists once the window has been created natively, so this is for use after
    // OpenInBatchMode().
    static QWindow* Window() { return Camera().window->windowHandle(); }
};

// The bars start 10 pixels outside the frame and are 9 thick, which leaves a gap of one: 126 + 9 =
// 135 beside the frame at 136, and 65 + 210 + 1 = 276 for the lower bar. Their length is the
// frame's plus 20. By the same pattern the right bar would be at 297, 55; its parent is
// centralwidget, so it counts from there and lies 8 and 4 further on.
TEST_F(PreviewFrameTest, BarsSitAroundTheFrameWithTheRightBarInWindowPixels) {
    CameraWindowUi& ui = OpenInBatchMode();
    ASSERT_EQ(CameraPreview.frameLeft, 136);
    ASSERT_EQ(CameraPreview.frameTop, 65);
    EXPECT_EQ(Geometry(ui.拍图画板), QRect(136, 65, 160, 210));
    EXPECT_EQ(Geometry(ui.左标签), QRect(126, 55, 9, 230));
    EXPECT_EQ(Geometry(ui.上标签), QRect(126, 55, 180, 9));
    EXPECT_EQ(Geometry(ui.下标签), QRect(126, 276, 180, 9));
    EXPECT_EQ(Geometry(ui.右标签), QRect(305, 59, 9, 230));
    EXPECT_EQ(ui.右标签->parentWidget(), ui.centralwidget);
    EXPECT_FALSE(ui.拍图画板->isVisible());
    // The bars take the frame colour of MainWindow.
    EXPECT_EQ(ui.左标签->grab().toImage().pixelColor(4, 4), Main().采集框颜色选择器->Colour());
}

TEST_F(PreviewFrameTest, AnArrowClickMovesOnePixelAndAHoldRepeatsFromTheTenthTick) {
    CameraWindowUi& ui = OpenInBatchMode();
    const struct {
        QPushButton* button;
        int dx, dy;
    } arrows[] = {{ui.拍图上移按钮, 0, -1},
                  {ui.拍图下移按钮, 0, 1},
                  {ui.拍图左移按钮, -1, 0},
                  {ui.拍图右移按钮, 1, 0}};
    // A click is over before the tenth tick, so only the step made by the press counts. The four
    // steps cancel out and the frame ends where it began.
    for (const auto& a : arrows) {
        const int left = CameraPreview.frameLeft;
        const int top = CameraPreview.frameTop;
        QTest::mouseClick(a.button, Qt::LeftButton);
        EXPECT_EQ(CameraPreview.frameLeft, left + a.dx) << a.button->text().toStdString();
        EXPECT_EQ(CameraPreview.frameTop, top + a.dy) << a.button->text().toStdString();
        EXPECT_EQ(gui::Left(ui.拍图画板), left + a.dx);
        EXPECT_FALSE(ui.拍图时钟->Running());
    }

    // Held: the timer runs at 5 ms and moves once per tick from the tenth on, without a bound;
    // with a second flag set only the first in the order up, down, left, right counts.
    const int left = CameraPreview.frameLeft;
    const int top = CameraPreview.frameTop;
    QTest::mousePress(ui.拍图下移按钮, Qt::LeftButton);
    // Set by hand to stand for a second arrow held down. Down comes before left in the order, so
    // frameLeft must not change.
    HoldRepeat.previewLeftHeld = 1;
    EXPECT_EQ(ui.拍图时钟->Interval(), 5);
    ASSERT_TRUE(QTest::qWaitFor([] { return HoldRepeat.ticks >= 300; }, 10000));
    // No events are handled from here to the checks, so the tick count and the position belong
    // together.
    const int ticks = HoldRepeat.ticks;
    // One pixel comes from the press and one from each tick starting with the tenth: at 300 ticks
    // that is 1 + 291 = 292.
    EXPECT_EQ(CameraPreview.frameTop, top + 1 + (ticks - 9));
    EXPECT_EQ(CameraPreview.frameLeft, left);
    EXPECT_GT(CameraPreview.frameTop + 210, gui::Height(ui.摄像分组框));  // past the video's edge
    QTest::mouseRelease(ui.拍图下移按钮, Qt::LeftButton);
    EXPECT_EQ(HoldRepeat.previewDownHeld, 0);
    EXPECT_EQ(HoldRepeat.ticks, 0);
    EXPECT_FALSE(ui.拍图时钟->Running());
}

TEST_F(PreviewFrameTest, ADragFollowsThePointerInsideTheVideoUntilTheLeftRelease) {
    CameraWindowUi& ui = OpenInBatchMode();
    const QPoint start = At(ui.上标签, {20, 4});
    QTest::mousePress(Window(), Qt::LeftButton, {}, start);
    ASSERT_EQ(CameraPreview.dragActive, 1);
    EXPECT_NE(CameraPreview.mouseHook, 0u);

    // The far limits depend on the size of the video group, so they are worked out from the live
    // control.
    const int gw = gui::Width(ui.摄像分组框);
    const int gh = gui::Height(ui.摄像分组框);
    const struct {
        const char* where;
        QPoint by;
        int left, top;
    } moves[] = {
        {"a little", {7, -5}, 143, 60},
        {"far left and up", {-500, -500}, 11, 17},
        {"far right and down", {900, 900}, gw - 160 - 16, gh - 210 - 12},
    };
    // The offsets count from the press point, where the frame was at 136, 65: the first row gives
    // 136 + 7 = 143 and 65 - 5 = 60. The other two rows run into the limits, 11 and 17 on the near
    // side and the group size less frame and margin on the far side.
    for (const auto& m : moves) {
        QTest::mouseMove(Window(), start + m.by);
        EXPECT_EQ(CameraPreview.frameLeft, m.left) << m.where;
        EXPECT_EQ(CameraPreview.frameTop, m.top) << m.where;
        EXPECT_EQ(gui::Left(ui.左标签), m.left - 10) << m.where;
    }
    // Released outside the window: the drag ends and later moves do nothing.
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, start + QPoint(900, 900));
    EXPECT_EQ(CameraPreview.dragActive, 0);
    EXPECT_EQ(CameraPreview.mouseHook, 0u);
    const int left = CameraPreview.frameLeft;
    // The pointer returns to the press point. A drag still going on would take the frame from the
    // right limit back to 136.
    QTest::mouseMove(Window(), start);
    EXPECT_EQ(CameraPreview.frameLeft, left);
}

TEST_F(PreviewFrameTest, EachBarStartsTheDrag) {
    CameraWindowUi& ui = OpenInBatchMode();
    // The bars travel with the frame, so the press point is taken anew for each one. Four rounds
    // move the frame from 136 to 148, far from the right limit of 434 - 160 - 16 = 258, so no
    // limit distorts the steps.
    for (QWidget* bar : {ui.上标签, ui.左标签, ui.下标签, ui.右标签}) {
        const int left = CameraPreview.frameLeft;
        const int top = CameraPreview.frameTop;
        const QPoint start = At(bar, {4, 4});
        QTest::mousePress(Window(), Qt::LeftButton, {}, start);
        EXPECT_EQ(CameraPreview.dragActive, 1) << bar->objectName().toStdString();
        QTest::mouseMove(Window(), start + QPoint(3, 2));
        EXPECT_EQ(CameraPreview.frameLeft, left + 3) << bar->objectName().toStdString();
        EXPECT_EQ(CameraPreview.frameTop, top + 2) << bar->objectName().toStdString();
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, start + QPoint(3, 2));
        EXPECT_EQ(CameraPreview.dragActive, 0);
    }
}

TEST_F(PreviewFrameTest, AFrameWiderThanTheRoomGoesToTheUpperBound) {
    CameraWindowUi& ui = OpenInBatchMode();
    const QPoint start = At(ui.左标签, {4, 40});
    CaptureFrame.width = 500;  // wider than the group allows: 434 - 500 - 16 is below 11
    QTest::mousePress(Window(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Window(), start + QPoint(-3, 0));
    // The pointer asks for 136 - 3 = 133. The lower limit is 11 and the upper one -82, and where
    // they contradict each other the upper one wins.
    EXPECT_EQ(CameraPreview.frameLeft, 434 - 500 - 16);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, start);
}

TEST_F(PreviewFrameTest, ADragInProgressWhenTheWindowClosesEndsThere) {
    CameraWindowUi& ui = OpenInBatchMode();
    QPointer<QWindow> window = Window();
    QTest::mousePress(window, Qt::LeftButton, {}, At(ui.下标签, {30, 4}));
    ASSERT_EQ(CameraPreview.dragActive, 1);
    const int left = CameraPreview.frameLeft;
    // The button is still down, so no release has ended the drag. Closing has to clear the flag
    // and the hook itself, or the moves below would still reach the frame.
    ui.window->CloseFromCode();
    EXPECT_EQ(CameraPreview.dragActive, 0);
    EXPECT_EQ(CameraPreview.mouseHook, 0u);
    // The pointer moves on over MainWindow and is released there: nothing happens.
    QWindow* main = Main().window->windowHandle();
    QTest::mouseMove(main, QPoint(100, 100));
    QTest::mouseRelease(main, Qt::LeftButton, {}, QPoint(100, 100));
    // Lets events that are still queued run, so a late move of the frame would show up in the
    // check.
    QTest::qWait(0);
    EXPECT_EQ(CameraPreview.frameLeft, left);
}

}  // namespace

namespace {

TEST_F(PreviewFrameTest, TheOutputSizeAndColourOfMainWindowReachTheOpenWindow) {
    CameraWindowUi& ui = OpenInBatchMode();
    MainWindowUi& main = Main();
    main.像宽编辑框->setFocus();
    // With the old number selected, the typed digits replace it instead of being added to it.
    main.像宽编辑框->selectAll();
    QTest::keyClicks(main.像宽编辑框, "400");
    EXPECT_EQ(Outer(), QSize(623, 435));  // video 460 by 345
    // 230 - 200 + 10 = 40. The bars follow: 40 - 10 = 30 and a length of 400 + 20 = 420.
    EXPECT_EQ(CameraPreview.frameLeft, 40);
    EXPECT_EQ(CameraPreview.frameTop, 83);  // 172.5 - 105 + 16
    EXPECT_EQ(Geometry(ui.上标签), QRect(30, 73, 420, 9));

    main.采集框颜色选择器->Pick(3);
    // The expected colour is read back from the picker, so the test does not depend on what entry
    // 3 holds.
    const QColor colour = main.采集框颜色选择器->Colour();
    for (QWidget* bar : {static_cast<QWidget*>(ui.上标签), static_cast<QWidget*>(ui.右标签)}) {
        EXPECT_EQ(bar->grab().toImage().pixelColor(3, 3), colour)
            << bar->objectName().toStdString();
    }
}

}  // namespace

namespace {

TEST_F(PreviewFrameTest, TheFramedPartOfTheVideoIsRenderedFromTheFrameAsShown) {
    QImage halves(640, 480, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 320; ++x) halves.setPixelColor(x, y, Qt::red);
    }
    fake_.SetPicture(halves);
    CameraWindowUi& ui = OpenInBatchMode();
    // The frame starts at column 126 of the 412-pixel picture, whose left half is red.
    const QImage framed = CapturePreviewFrame(160, 210);
    ASSERT_EQ(framed.size(), QSize(160, 210));
    // The picture is 412 wide, so red ends at column 206, which is column 206 - 126 = 80 of the
    // frame. The probes at 70 and 90 keep ten pixels away from the edge, where scaling may blend
    // the colours.
    EXPECT_EQ(framed.pixelColor(70, 100), QColor(Qt::red));
    EXPECT_EQ(framed.pixelColor(90, 100), QColor(Qt::blue));

    // Moved partly off the video with the arrows: what lies beside the video is no video.
    for (int i = 0; i < 130; ++i) QTest::mouseClick(ui.拍图左移按钮, Qt::LeftButton);
    // The arrows have no limit, unlike a drag, which stops at 11. The video begins at column 10 of
    // the group, so the first four columns of the frame now show the group's background and column
    // 10 shows video column 6.
    ASSERT_EQ(CameraPreview.frameLeft, 6);
    const QImage off = CapturePreviewFrame(160, 210);
    EXPECT_EQ(off.pixelColor(1, 100), ui.摄像分组框->palette().color(QPalette::Window));
    EXPECT_EQ(off.pixelColor(10, 100), QColor(Qt::red));

    fake_.Vanish();
    // Without a camera the result is a null image and not the last picture seen.
    EXPECT_TRUE(CapturePreviewFrame(160, 210).isNull());
}

}  // namespace
