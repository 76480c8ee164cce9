// The whole road of one headshot through the real controls: open a photo, move the frame
// with an arrow button, type a JPG target, save, and read the file back.
#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <utility>

#include "codec/jpeg_fit.h"
#include "platform/gui/dialogs.h"
#include "platform/imaging/decode.h"
#include "platform/imaging/encode.h"
#include "workspace/main_window.h"
#include "workspace/open_picture.h"
#include "workspace/records.h"

#include "common/program_records.h"
#include "common/test_photos.h"

namespace {

using HeadshotRoad = testsupport::ProgramTest;

TEST_F(HeadshotRoad, OpenMoveTargetAndSaveGiveTheFramedBlockWithinTheTarget) {
    testsupport::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string photo = dir.File("photo.jpg");
    const std::string headshot = dir.File("head.jpg");
    testsupport::WriteBytes(photo, imaging::EncodeJpeg(testsupport::Photo(1200, 900), 92));

    LoadMainWindow();
    MainWindowUi& ui = Main();
    {
        gui::DialogScript script;
        script.Path(QString::fromStdString(photo));
        OnMenuOpen();
    }
    ASSERT_EQ(PictureView.hasPicture, 1);
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(1200, 900));

    // One click on "→" moves the frame by exactly one pixel.
    const int left = CaptureFrame.left;
    const int top = CaptureFrame.top;
    QTest::mouseClick(ui.右移按钮, Qt::LeftButton);
    EXPECT_EQ(CaptureFrame.left, left + 1);
    EXPECT_EQ(CaptureFrame.top, top);

    // The user types 30 into the KB box.
    ui.数值编辑框->setFocus();
    ui.数值编辑框->selectAll();
    QTest::keyClicks(ui.数值编辑框, "30");
    EXPECT_DOUBLE_EQ(CaptureFrame.jpgTargetBytes, 30720.0);

    gui::DialogScript script;
    script.Path(QString::fromStdString(headshot));
    QTest::mouseClick(ui.输出按钮, Qt::LeftButton);
    ASSERT_EQ(script.Shown().size(), 1u);  // the save dialog and no message

    const imaging::Bytes file = testsupport::ReadBytes(headshot);
    ASSERT_FALSE(file.empty());
    EXPECT_LE(file.size(), 30720u);
    const imaging::Image saved = imaging::Decode(file);
    EXPECT_EQ(saved.width, 160);
    EXPECT_EQ(saved.height, 210);

    // The file is the highest quality of the framed block that fits, found the plain way.
    const QImage block =
        std::as_const(*ui.可视画板).Bitmap().copy(CaptureFrame.left, CaptureFrame.top, 160, 210);
    imaging::Image expected = imaging::MakeImage(160, 210);
    for (int y = 0; y < 210; ++y)
        for (int x = 0; x < 160; ++x) expected.at(x, y) = block.pixel(x, y) | 0xFF000000u;
    const codec::JpegFit plain = codec::FitJpegQualitySequential(
        codec::WholeFileEncoder([&](int q) { return imaging::EncodeJpeg(expected, q); }), 30720.0,
        0);
    EXPECT_EQ(file, plain.bytes);
}

}  // namespace
