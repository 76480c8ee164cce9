// CameraWindow: opening, sizing for the output size, keeping the video's aspect, the
// no-camera state and the dialogs, on the fake capture backend.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "camera/excel_calls.h"
#include "camera_fixture.h"
#include "platform/gui/dialogs.h"

namespace {

using testsupport::CameraWindowTest;

// The tests open the camera window through the main window's menu and watch three things: the
// controls, the shared CameraPreview record and the counters of the fake backend. The fake is
// installed and set up before the window opens, because opening connects at once. Much of the code
// checks one chain of geometry: the video's aspect, height over width, gives the video area, that
// gives the outer size, and the controls are placed from it. The fixture sets the frame extras to
// 0, so the outer sizes here are exact numbers.
QImage Plain(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

TEST_F(CameraWindowTest, OpensBesideMainWindowAtTheDesignSizeAndConnectsTheLastDriver) {
    fake_.Install();
    CameraWindowUi& ui = Open();
    ASSERT_EQ(CameraPreview.windowOpen, 1);
    EXPECT_EQ(Outer(), QSize(575, 399));
    const QPoint main = Main().window->frameGeometry().topLeft();
    // The window is placed relative to the main window's frame, 100 to the right and 60 down.
    EXPECT_EQ(ui.window->frameGeometry().topLeft(), main + QPoint(100, 60));
    EXPECT_EQ(ui.window->windowTitle(), QStringLiteral("摄像预览"));
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("拍 照"));
    EXPECT_EQ(ui.视频设备1->CurrentDriver(), 1);
    EXPECT_TRUE(ui.视频设备1->PreviewOn());
    EXPECT_EQ(ui.视频设备1->PreviewRate(), 60);
    // The control counts drivers from 1 and the backend from 0, so the single camera is driver 1
    // there and index 0 here.
    EXPECT_EQ(fake_.connectedIndex, 0);

    // The layout of the design size.
    const struct {
        // The places follow from the outer size 575 by 399: the group box is 575 - 141 = 434 by
        // 399 - 63 = 336, the video inside it 434 - 22 = 412 by 336 - 27 = 309, and the right
        // column begins at 434 + 11 = 445.
        QWidget* control;
        QRect rect;
    } placed[] = {
        {ui.摄像分组框, {4, 4, 434, 336}},     {ui.视频设备1, {10, 16, 412, 309}},
        {ui.设备参数按钮, {445, 11, 116, 24}}, {ui.视频格式按钮, {445, 39, 116, 24}},
        {ui.速拍设置按钮, {445, 67, 116, 24}}, {ui.拍照按钮, {445, 280, 116, 78}},
        {ui.拍图左移按钮, {457, 171, 32, 28}}, {ui.拍图右移按钮, {517, 171, 32, 28}},
        {ui.拍图上移按钮, {489, 139, 28, 32}}, {ui.拍图下移按钮, {489, 199, 28, 32}},
    };
    for (const auto& p : placed)
        EXPECT_EQ(Geometry(p.control), p.rect) << p.control->objectName().toStdString();
    EXPECT_EQ(gui::Top(ui.批量速拍选择框), 343);

    // Without batch mode: video, the two dialog buttons and the batch-mode box, nothing else.
    EXPECT_TRUE(ui.视频设备1->isVisible());
    EXPECT_TRUE(ui.设备参数按钮->isVisible());
    EXPECT_TRUE(ui.视频格式按钮->isVisible());
    EXPECT_TRUE(ui.批量速拍选择框->isVisible());
    // The casts give the list one element type; labels and buttons would not deduce a common one.
    for (QWidget* w :
         {static_cast<QWidget*>(ui.标签1), static_cast<QWidget*>(ui.标签2),
          static_cast<QWidget*>(ui.上标签), static_cast<QWidget*>(ui.右标签),
          static_cast<QWidget*>(ui.速拍设置按钮), static_cast<QWidget*>(ui.拍图上移按钮)}) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }

    // A second 拍摄 opens no second window.
    CameraWindow* first = ui.window;
    // The window is already open, so the menu keeps it, and the backend sees no second connect.
    Main().menuShoot->trigger();
    EXPECT_EQ(Camera().window, first);
    EXPECT_EQ(fake_.connectCount, 1);
}

TEST_F(CameraWindowTest, SizesTheVideoAreaForTheOutputSize) {
    fake_.Install();
    Open();
    // The expected areas fit an output size plus 60 per side, with 412 by 309 as the least. 400 by
    // 100 gives a width of 460 and a height of 460 x 0.75 = 345; 358 by 441 gives a height of 501
    // and a width of 501 / 0.75 = 668. Fractions are cut off: 309 / 0.5625 = 549.33 becomes 549.
    const struct {
        // Names the side whose change triggers the sizing; None lets both sides count.
        FrameSide changed;
        int width, height;
        double aspect;
        double videoW, videoH;
    } cases[] = {
        {FrameSide::None, 160, 210, 0.75, 412, 309},
        {FrameSide::None, 400, 100, 0.75, 460, 345},
        // Wide and short: the width decides, and the video is never narrower than 412.
        {FrameSide::None, 300, 100, 0.75, 412, 309},
        {FrameSide::None, 358, 441, 0.75, 668, 501},
        {FrameSide::None, 160, 210, 0.5625, 549, 309},
        {FrameSide::None, 400, 600, 0.75, 880, 660},
        // The width that no longer fits decides alone, even if the height does not fit either.
        {FrameSide::Width, 400, 600, 0.75, 460, 345},
        {FrameSide::Height, 100, 400, 0.75, 613, 460},
    };
    for (const auto& c : cases) {
        // Every row starts from the design size, so a window enlarged by the row before does not
        // affect the result.
        Camera().window->SetOuterSize(575, 399);
        // Set by hand, so the rows can use aspects that the fake picture does not have.
        CameraPreview.videoAspect = c.aspect;
        const VideoArea area = SizeCameraWindowForFrame(c.changed, c.width, c.height);
        EXPECT_EQ(area.width, c.videoW) << c.width << "x" << c.height;
        EXPECT_EQ(area.height, c.videoH) << c.width << "x" << c.height;
        // 163 and 90 are what lies around the video: 141 + 22 across and 63 + 27 down.
        EXPECT_EQ(Outer(), QSize(c.videoW + 163, c.videoH + 90)) << c.width << "x" << c.height;
    }
}

TEST_F(CameraWindowTest, TheSideDraggedFurthestDecidesTheOtherAtTheVideoAspect) {
    fake_.Install();
    CameraWindowUi& ui = Open();
    // The corner row moves the width by 30 and the height by 40, so the height decides: floor((439
    // - 90) / 0.75) + 163 = 628. In the equal row both move by 40 and the width decides:
    // floor((615 - 163) x 0.75) + 90 = 429.
    const struct {
        const char* drag;
        QSize to, result;
    } cases[] = {
        {"right edge", {635, 399}, {635, 444}},   // floor(472 x 0.75) + 90
        {"bottom edge", {575, 459}, {655, 459}},  // floor(369 / 0.75) + 163
        {"corner", {605, 439}, {628, 439}},       // the height changed more
        {"equal", {615, 439}, {615, 429}},        // ties go to the width
        {"smaller", {400, 399}, {400, 267}},      // no minimum for the user's sizes
    };
    for (const auto& c : cases) {
        // A drag is judged by how far each side moved from the last size, so every row has to
        // begin at 575 by 399.
        ui.window->SetOuterSize(575, 399);
        ui.window->SetOuterSize(c.to.width(), c.to.height());
        EXPECT_EQ(Outer(), c.result) << c.drag;
        // The record holds the corrected size, not the one dragged to; it is the base from which
        // the next drag is measured.
        EXPECT_EQ(CameraPreview.lastWindowWidth, c.result.width()) << c.drag;
        EXPECT_EQ(CameraPreview.lastWindowHeight, c.result.height()) << c.drag;
        // The same distances as in the design layout, now for any size: the buttons keep to the
        // right edge and the batch box to the bottom one.
        const int gw = c.result.width() - 141;
        const int gh = c.result.height() - 63;
        EXPECT_EQ(Geometry(ui.摄像分组框), QRect(4, 4, gw, gh)) << c.drag;
        EXPECT_EQ(Geometry(ui.视频设备1), QRect(10, 16, gw - 22, gh - 27)) << c.drag;
        EXPECT_EQ(gui::Left(ui.拍照按钮), gw + 11) << c.drag;
        EXPECT_EQ(gui::Top(ui.拍照按钮), gh + 22 - 78) << c.drag;
        EXPECT_EQ(gui::Top(ui.批量速拍选择框), gh + 7) << c.drag;
    }
}

TEST_F(CameraWindowTest, AWideCameraIsMeasuredAfterOpeningAndTheWindowKeepsItsWidth) {
    fake_.SetPicture(Plain(1280, 720, Qt::darkGreen));
    fake_.Install();
    Open();
    // 720 / 1280. The measurement has already run when Open returns, and the height was fitted to
    // it while the width stayed at 575.
    EXPECT_DOUBLE_EQ(CameraPreview.videoAspect, 0.5625);
    EXPECT_EQ(Outer(), QSize(575, 321));  // floor(412 x 0.5625) + 90
}

TEST_F(CameraWindowTest, DriverCountsDecideTheStateFound) {
    // In the second row the blank entry is left out of the count but keeps its place. The count of
    // 2 therefore points to the blank entry at index 1 and not to C, and the connect fails.
    const struct {
        std::vector<std::string> drivers;
        bool connected;
        int connects;
    } cases[] = {
        {{"A", "B"}, true, 1},       // index 1 is connected
        {{"A", "", "C"}, false, 1},  // count 2: index 1 is tried and fails
        {{}, false, 0},              // count 0 is refused before any connect
    };
    for (const auto& c : cases) {
        // Takes the place of the fixture's fake for this pass. The window is closed at the end of
        // the pass, before this object goes out of scope.
        capture::FakeBackend fake(c.drivers);
        fake.Install();
        CameraWindowUi& ui = Open();
        EXPECT_EQ(fake.connectCount, c.connects);
        EXPECT_EQ(ui.拍照按钮->text(),
                  c.connected ? QStringLiteral("拍 照") : QStringLiteral("重 试"));
        EXPECT_EQ(ui.标签1->isVisible(), !c.connected);
        EXPECT_EQ(ui.标签2->isVisible(), !c.connected);
        EXPECT_EQ(ui.视频设备1->isVisible(), c.connected);
        EXPECT_EQ(ui.设备参数按钮->isVisible(), c.connected);
        EXPECT_EQ(ui.批量速拍选择框->isVisible(), c.connected);
        EXPECT_EQ(ui.视频设备1->PreviewOn(), c.connected);
        if (c.connected) {
            EXPECT_EQ(fake.connectedIndex, 1);
        }
        ui.window->CloseFromCode();
        // Gives the closed window's deferred deletion a turn before the next pass opens another.
        QTest::qWait(0);
    }
}

TEST_F(CameraWindowTest, RetryConnectsOnceTheCameraIsFreeAndShowsTheBatchControlsOfBatchMode) {
    // The camera is listed but refuses to connect, as when another program holds it.
    fake_.SetRefusing(true);
    fake_.Install();
    // Set before opening, so the window has to remember batch mode through the failed connect and
    // show its controls only once the camera is there.
    BatchSession.batchModeOn = 1;
    CameraWindowUi& ui = Open();
    ASSERT_EQ(ui.拍照按钮->text(), QStringLiteral("重 试"));
    EXPECT_EQ(ui.标签1->text(), QStringLiteral("    无法连接摄像头哦"));
    EXPECT_EQ(ui.标签2->text(),
              QStringLiteral("\n  1、您的摄像头没有安装驱动程序？\n\n"
                             "  2、您的摄像头没有连接到电脑？\n\n"
                             "  3、您打开了别的摄像头软件？请关闭qq视频等软件。\n\n"
                             "  4、你还没有摄像头？"));

    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);  // still held by another program
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("重 试"));
    EXPECT_TRUE(ui.标签2->isVisible());
    EXPECT_FALSE(ui.上标签->isVisible());
    // One connect from the opening and one from the retry.
    EXPECT_EQ(fake_.connectCount, 2);
    EXPECT_EQ(CameraPreview.lastSnapshot.size(), 0u);  // a retry never takes a photo

    fake_.SetRefusing(false);
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("拍 照"));
    EXPECT_FALSE(ui.标签1->isVisible());
    EXPECT_TRUE(ui.视频设备1->isVisible());
    EXPECT_TRUE(ui.视频设备1->PreviewOn());
    // The box had no click: its tick comes from BatchSession.
    EXPECT_TRUE(ui.批量速拍选择框->isChecked());
    for (QWidget* w :
         {static_cast<QWidget*>(ui.上标签), static_cast<QWidget*>(ui.下标签),
          static_cast<QWidget*>(ui.左标签), static_cast<QWidget*>(ui.右标签),
          static_cast<QWidget*>(ui.速拍设置按钮), static_cast<QWidget*>(ui.拍图左移按钮)}) {
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_EQ(CameraPreview.lastSnapshot.size(), 0u);
}

// A camera that stops while the window is open (single mode): the preview notices, the retry
// button takes the shoot button's place, and a retry while it is gone stays there.
TEST_F(CameraWindowTest, ACameraThatStopsShowsTheRetryStateUntilItIsBack) {
    fake_.Install();
    CameraWindowUi& ui = Open();
    ASSERT_EQ(ui.拍照按钮->text(), QStringLiteral("拍 照"));
    fake_.Vanish();
    // The preview finds out by itself while the event loop runs; nothing is clicked before the
    // caption changes.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ui.拍照按钮->text() == QStringLiteral("重 试"); }, 2000));
    EXPECT_TRUE(ui.标签1->isVisible());
    EXPECT_FALSE(ui.视频设备1->isVisible());
    // Catches a message box that the retry might show; none is expected, since the window already
    // displays its explanation.
    gui::DialogScript script;
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);  // still unplugged
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("重 试"));
    EXPECT_TRUE(ui.标签2->isVisible());
    EXPECT_FALSE(ui.设备参数按钮->isVisible());
    EXPECT_FALSE(ui.批量速拍选择框->isVisible());
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(CameraPreview.lastSnapshot.size(), 0u);
    fake_.Reappear();
    // The press that succeeds brings back the video and the shoot caption in one go.
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("拍 照"));
    EXPECT_TRUE(ui.视频设备1->isVisible());
}

// The control itself: a device that goes away is no longer painted, and its timer stops.
TEST_F(CameraWindowTest, AVideoControlWhoseDeviceWentAwayShowsBlack) {
    // White cannot be mistaken for the black that the control paints without a device.
    fake_.SetPicture(Plain(640, 480, Qt::white));
    fake_.Install();
    // The control stands alone here, without the camera window that would react to its Stopped
    // signal.
    capture::VideoDevice video;
    video.resize(160, 120);
    video.ConnectDriver(1);
    video.SetPreviewRate(10);
    video.SetPreview(true);
    int stopped = 0;
    QObject::connect(&video, &capture::VideoDevice::Stopped, [&] { ++stopped; });
    // The grab paints the control, and 80, 60 is its centre.
    ASSERT_EQ(video.grab().toImage().pixelColor(80, 60), QColor(Qt::white));
    fake_.Vanish();
    // Long enough for the preview to notice, and to show that Stopped does not come again after
    // the first time.
    QTest::qWait(100);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(video.Connected());
    EXPECT_EQ(video.grab().toImage().pixelColor(80, 60), QColor(Qt::black));
    EXPECT_TRUE(video.RenderedFrame().isNull());
    EXPECT_EQ(stopped, 1) << "said once";
}

// The dialog is built from the controls that the backend reports, and the changes are read back
// from the backend, so both directions are covered.
TEST_F(CameraWindowTest, DeviceSettingsChangeTheCameraLiveAndASourceWithoutControlsGetsNoDialog) {
    fake_.SetControls({{7, "Brightness", capture::DeviceControl::Kind::Range, 0, 255, 1, 128, 128},
                       {9, "Auto Exposure", capture::DeviceControl::Kind::Toggle, 0, 1, 1, 1, 1}});
    fake_.Install();
    CameraWindowUi& ui = Open();
    {
        gui::DialogScript script;
        // Pairs of position in the list and new value: the first control goes to 40, the second to
        // 0.
        script.ControlChanges({{0, 40}, {1, 0}});
        QTest::mouseClick(ui.设备参数按钮, Qt::LeftButton);
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Last().kind, gui::DialogKind::DeviceControls);
        ASSERT_EQ(script.Last().controls.size(), 2u);
        // The dialog still gets the value from before the change; 40 appears in the backend
        // afterwards.
        EXPECT_EQ(script.Last().controls[0].value, 128);
        EXPECT_TRUE(script.Last().controls[1].toggle);
    }
    EXPECT_EQ(fake_.Controls()[0].value, 40);
    EXPECT_EQ(fake_.Controls()[1].value, 0);

    // With nothing to adjust, the button opens no dialog at all.
    fake_.SetControls({});
    gui::DialogScript script;
    QTest::mouseClick(ui.设备参数按钮, Qt::LeftButton);
    EXPECT_TRUE(script.Shown().empty());
}

// Four ways through the format button: a chosen format, a refused one, a cancelled list and no
// formats. The aspect is expected to be measured in the chosen, cancelled and empty cases, with or
// without a reconnect.
TEST_F(CameraWindowTest, AChosenFormatReconnectsAndTheAspectIsMeasuredWhateverTheUserDid) {
    const capture::VideoFormat vga{"video/x-raw", "YUY2", 640, 480, 30, 1};
    const capture::VideoFormat hd{"image/jpeg", "", 1280, 720, 30, 1};
    fake_.SetFormats({vga, hd});
    fake_.Install();
    CameraWindowUi& ui = Open();
    {
        gui::DialogScript script;
        script.ListChoice(1);
        QTest::mouseClick(ui.视频格式按钮, Qt::LeftButton);
        ASSERT_EQ(script.Shown().size(), 1u);
        // An image/jpeg format is listed as MJPG, followed by its size and frame rate.
        EXPECT_EQ(script.Last().items.at(1), QStringLiteral("MJPG 1280 × 720, 30 帧/秒"));
    }
    EXPECT_EQ(fake_.lastFormatAsked, hd);
    // The connect of the opening plus the one with the new format.
    EXPECT_EQ(fake_.connectCount, 2);
    EXPECT_TRUE(ui.视频设备1->PreviewOn());
    EXPECT_DOUBLE_EQ(CameraPreview.videoAspect, 0.5625);
    EXPECT_EQ(Outer(), QSize(575, 321));

    // A format the camera refuses: it goes back to the one it ran in and stays connected.
    const capture::VideoFormat refused{"video/x-raw", "NV12", 1920, 1080, 30, 1};
    // The refused format is added at the end, so the scripted choice 2 picks it.
    fake_.SetFormats({vga, hd, refused});
    fake_.SetRefusedFormat(refused);
    {
        gui::DialogScript script;
        script.ListChoice(2);
        QTest::mouseClick(ui.视频格式按钮, Qt::LeftButton);
    }
    // The last format asked for is the earlier one, because the control falls back to it after the
    // refusal. The count goes from 2 to 4: the refused try and the return.
    EXPECT_EQ(fake_.lastFormatAsked, hd);
    EXPECT_EQ(fake_.connectCount, 4);
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("拍 照"));
    EXPECT_TRUE(ui.视频设备1->Connected());
    EXPECT_TRUE(ui.视频设备1->PreviewOn());
    fake_.SetRefusedFormat(std::nullopt);
    fake_.SetFormats({vga, hd});

    // Cancelled, and a driver without formats at all: the measurement runs all the same.
    fake_.SetPicture(Plain(640, 480, Qt::gray));
    {
        gui::DialogScript script;
        script.ListChoice(std::nullopt);
        QTest::mouseClick(ui.视频格式按钮, Qt::LeftButton);
    }
    EXPECT_DOUBLE_EQ(CameraPreview.videoAspect, 0.75);
    fake_.SetFormats({});
    fake_.SetPicture(Plain(1280, 720, Qt::gray));
    gui::DialogScript script;
    QTest::mouseClick(ui.视频格式按钮, Qt::LeftButton);
    // Without formats there is no list to show, yet the aspect follows the new picture.
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_DOUBLE_EQ(CameraPreview.videoAspect, 0.5625);
}

TEST_F(CameraWindowTest, ClosingReleasesTheDriverAndClearsTheNamingStateAndBatchModeComesBack) {
    fake_.Install();
    CameraWindowUi& ui = Open();
    // Filled by hand so that the clearing on close can be seen.
    ExcelNaming.cellText = "张三";
    ExcelNaming.fileImported = 1;
    ui.window->close();
    QTest::qWait(0);
    EXPECT_EQ(CameraPreview.windowOpen, 0);
    EXPECT_EQ(ExcelNaming.cellText, "");
    EXPECT_EQ(ExcelNaming.fileImported, 0);
    // The fake reports -1 when no driver is connected.
    EXPECT_EQ(fake_.connectedIndex, -1);
    // The last size stays in the record after the window has closed.
    EXPECT_EQ(CameraPreview.lastWindowWidth, 575);

    // Batch mode survives the closing: the next opening shows the batch controls at once.
    BatchSession.batchModeOn = 1;
    CameraWindowUi& again = Open();
    EXPECT_TRUE(again.批量速拍选择框->isChecked());
    EXPECT_TRUE(again.上标签->isVisible());
    EXPECT_TRUE(again.拍图上移按钮->isVisible());
    // The place of the frame on the video is worked out at opening, so the batch labels can be
    // shown without a click on the box.
    EXPECT_EQ(CameraPreview.frameLeft, 136);
    EXPECT_EQ(CameraPreview.frameTop, 65);
}

}  // namespace
