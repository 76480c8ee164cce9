// The camera window on the real GStreamer pipeline, with a test source in place of a camera.
#include <QPushButton>
#include <cstdlib>

#include "camera_fixture.h"

namespace {

using testsupport::CameraWindowTest;

class LivePreviewTest : public CameraWindowTest {
protected:
    void SetUp() override {
        CameraWindowTest::SetUp();
        setenv("PELMARO_CAMERA_SOURCE",
               "videotestsrc is-live=true pattern=solid-color foreground-color=0xffff0000 ! "
               "video/x-raw,width=640,height=360,framerate=30/1",
               1);
    }
    void TearDown() override {
        CameraWindowTest::TearDown();
        unsetenv("PELMARO_CAMERA_SOURCE");
    }
};

TEST_F(LivePreviewTest, FramesArriveAndASnapshotBecomesThePictureAtTheFittingZoom) {
    CameraWindowUi& ui = Open();
    ASSERT_EQ(ui.拍照按钮->text(), QStringLiteral("拍 照"));
    EXPECT_DOUBLE_EQ(CameraPreview.videoAspect, 0.5625);
    EXPECT_EQ(Outer(), QSize(575, 321));

    // The preview timer paints frames that keep arriving.
    int ticks = 0;
    int64_t oldest = 0;
    ui.视频设备1->SetTickObserver([&](int64_t age) {
        ++ticks;
        oldest = std::max(oldest, age);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 5000));
    EXPECT_LT(oldest, 1'000'000'000);  // never a frame a second old
    const QImage shown = ui.视频设备1->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(255, 0, 0));

    QTest::mouseClick(ui.拍照按钮, Qt::LeftButton);
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(412, 231));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 411.0 / 412.0);  // the width axis decides
    EXPECT_EQ(PictureView.pictureHandle.pixelColor(200, 100), QColor(255, 0, 0));
}

}  // namespace
