// The shoot button: a single snapshot into MainWindow, and a camera that went away.
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "camera_fixture.h"
#include "platform/gui/dialogs.h"
#include "platform/imaging/decode.h"

namespace {

using testsupport::CameraWindowTest;

// Left half red, right half blue.
QImage Halves(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return image;
}

TEST_F(CameraWindowTest, ASnapshotIsTheVideoAsShownFittedToTheViewAndMainWindowComesToTheFront) {
    fake_.SetPicture(Halves(640, 480));
    fake_.Install();
    CameraWindowUi& ui = Open();
    MainWindowUi& main = Main();
    // Text typed on the old picture and not committed is thrown away.
    main.文字输入编辑框->show();
    main.文字输入编辑框->SetTextFromCode(QStringLiteral("未提交"));
    const int frameLeft = CaptureFrame.left;
    const QPoint mainAt = main.window->frameGeometry().topLeft();
    // A window lying over the video never gets into the photo.
    QLabel cover(ui.摄像分组框);
    cover.setGeometry(20, 30, 100, 100);
    cover.setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
    cover.show();
    cover.raise();

    ui.window->activateWindow();  // the click comes from the camera window
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == ui.window; }, 2000));
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);

    const QImage& picture = PictureView.pictureHandle;
    ASSERT_EQ(picture.size(), QSize(412, 309));
    EXPECT_EQ(PictureView.hasPicture, 1);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 279.0 / 309.0);  // the height axis decides
    EXPECT_EQ(picture.pixelColor(40, 60), QColor(Qt::red));
    EXPECT_EQ(picture.pixelColor(300, 150), QColor(Qt::blue));
    ASSERT_GE(CameraPreview.lastSnapshot.size(), 54u);
    EXPECT_EQ(CameraPreview.lastSnapshot[0], 'B');
    EXPECT_EQ(CameraPreview.lastSnapshot[1], 'M');
    EXPECT_EQ(imaging::Decode(CameraPreview.lastSnapshot).width, 412);
    EXPECT_TRUE(main.文字输入编辑框->isHidden());
    EXPECT_EQ(main.文字输入编辑框->text(), QString());
    EXPECT_EQ(CaptureFrame.left, frameLeft);
    EXPECT_EQ(main.window->frameGeometry().topLeft(), mainAt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == main.window; }, 2000));
}

TEST_F(CameraWindowTest, ASnapshotThatFitsTheViewIsShownAtZoomOne) {
    fake_.Install();
    CameraWindowUi& ui = Open();
    ui.window->SetOuterSize(400, 399);  // video 237 by 177
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);
    EXPECT_EQ(PictureView.pictureHandle.size(), QSize(237, 177));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
}

TEST_F(CameraWindowTest, ACameraThatWentAwayGivesNoPictureAndSaysSo) {
    fake_.Install();
    CameraWindowUi& ui = Open();
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);
    const QImage before = PictureView.pictureHandle;
    ASSERT_FALSE(before.isNull());
    const std::vector<uint8_t> snapshot = CameraPreview.lastSnapshot;

    fake_.Vanish();
    gui::DialogScript script;
    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Last().caption, QStringLiteral("提示"));
    EXPECT_EQ(PictureView.pictureHandle, before);
    EXPECT_EQ(CameraPreview.lastSnapshot, snapshot);
    EXPECT_FALSE(ui.视频设备1->PreviewOn() && ui.视频设备1->Connected());
    // The retry button takes the shoot button's place.
    EXPECT_EQ(ui.拍照按钮->text(), QStringLiteral("重 试"));
    EXPECT_TRUE(ui.标签1->isVisible());
}

}  // namespace
