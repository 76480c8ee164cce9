// On a screen with twice as many device pixels per logical pixel, sizes stay exact: a window's
// client size, a panel's bitmap and its picture are in logical pixels.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/form_window.h"
#include "platform/gui/geometry.h"

namespace {

// Measures a window and two nested panels in a child process and compares the printed numbers in
// the parent. The child draws on the outer panel, reads sizes and pixels back through the
// little-endian reader here, and prints one name=value line per measurement. The parent starts its
// own executable again with the doubled scale factor and looks for each line in the captured
// output.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Runs in a child started with QT_SCALE_FACTOR=2; prints what it measured.
TEST(HiDpiChild, DISABLED_Measure) {
    auto* w = new gui::FormWindow;
    gui::DrawingPanel* view = nullptr;
    gui::DrawingPanel* capture = nullptr;
    w->Load([&](gui::FormWindow* self) {
        auto* central = new QWidget(self);
        self->setCentralWidget(central);
        view = new gui::DrawingPanel(central);
        view->setStaticEdge(true);
        // The edge takes one pixel on each side, so 202 x 102 outside leaves the 200 x 100 bitmap
        // the parent expects.
        gui::Place(view, 10, 10, 202, 102);
        capture = new gui::DrawingPanel(view);
        capture->setKeepsBitmap(false);
        gui::Place(capture, 20, 30, 160, 50);
    });
    w->SetClientSize(586, 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    view->Clear();
    view->FillRect(QRect(20, 30, 160, 50), Qt::red);
    // The inner panel's last pixel in the outer panel's coordinates: 20 + 160 - 1 = 179 and 30 +
    // 50 - 1 = 79.
    view->SetPixel(179, 79, Qt::blue);
    view->Line(0, 0, 150, 0);
    const std::vector<uint8_t> bmp = capture->Picture(160, 50);
    const std::vector<uint8_t> own = view->Picture();
    std::printf("ratio=%.1f\n", w->devicePixelRatioF());
    std::printf("client=%dx%d\n", w->ClientWidth(), w->ClientHeight());
    std::printf("bitmap=%dx%d\n", view->Bitmap().width(), view->Bitmap().height());
    std::printf("picture=%ux%u\n", Le32(bmp, 18), Le32(bmp, 22));
    std::printf("viewpicture=%ux%u\n", Le32(own, 18), Le32(own, 22));
    // The bottom-right pixel of the framed block, in the file's first (bottom) row.
    const size_t last = Le32(bmp, 10) + 159 * 3;
    // BMP stores blue, green, red, so reading backwards prints red first; the blue pixel gives
    // 0,0,255.
    std::printf("corner=%d,%d,%d\n", bmp[last + 2], bmp[last + 1], bmp[last]);
    // The end point is not drawn: x = 149 is the last black pixel and x = 150 keeps the
    // background.
    std::printf("line=%d\n", view->Pixel(149, 0) == QColor(Qt::black) &&
                                 view->Pixel(150, 0) == QColor(Qt::white));
    std::fflush(stdout);
    w->CloseFromCode();
}

TEST(HiDpi, SizesStayExactAtScaleFactorTwo) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads these variables while the application object starts up, so the running process
    // cannot switch scale and a new one is needed.
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                        QStringLiteral("--gtest_filter=HiDpiChild.DISABLED_Measure")});
    child.start();
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The newline closes each expected value, so a longer number such as 200x1000 cannot pass for
    // 200x100.
    for (const char* line :
         {"ratio=2.0\n", "client=586x360\n", "bitmap=200x100\n", "picture=160x50\n",
          "viewpicture=200x100\n", "corner=0,0,255\n", "line=1\n"}) {
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << " in\n" << out.toStdString();
    }
}

}  // namespace
