// The picture view: placement of the zoomed picture, the scroll bars, the wheel and the
// limits of the zoom.
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"
#include "platform/gui/scroll_bar.h"
#include "workspace/main_window.h"
#include "workspace/picture_view.h"
#include "workspace/records.h"

#include "common/view_fixture.h"

namespace {

// Each pixel tells where it came from: red and green the column, blue the row.
QImage Coded(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x & 0xFF, (x >> 8) & 0xFF, y & 0xFF);
    }
    return img;
}

QImage Plain(int w, int h, QColor c) { return testsupport::PlainPicture(w, h, c); }

// A picture as a load leaves it: scrolled to the middle.
void Show(const QImage& picture, double zoom) { testsupport::ShowInView(picture, zoom); }

class PictureViewTest : public testsupport::MainWindowTest {
protected:
    MainWindowUi& ui = Main();
};

TEST_F(PictureViewTest, PlacesZoomedPictureOnTheView) {
    struct Case {
        const char* name;
        int w, h;
        bool fit;  // zoom fitted as a load does, else 1.0
        int displayX, displayY, visibleW, visibleH;
        int hMax, hPos;  // 0 when the bar is disabled
        int vMax, vPos;
    };
    const Case cases[] = {
        {"smaller than the view", 200, 100, false, 105, 89, 200, 100, 0, 0, 0, 0},
        {"larger at zoom 1", 1000, 500, false, 0, 0, 411, 279, 589, 294, 221, 110},
        {"larger, fitted", 1000, 500, true, 0, 37, 411, 205, 0, 0, 0, 0},
        {"as wide as the view", 411, 100, false, 0, 89, 411, 100, 0, 0, 0, 0},
        {"one narrower than the view", 410, 100, false, 0, 89, 410, 100, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureView.pictureHandle = Coded(c.w, c.h);
        if (c.fit) FitZoomToView();
        Show(Coded(c.w, c.h), c.fit ? PictureView.zoom : 1.0);
        EXPECT_EQ(PictureView.displayX, c.displayX);
        EXPECT_EQ(PictureView.displayY, c.displayY);
        EXPECT_EQ(PictureView.visibleWidth, c.visibleW);
        EXPECT_EQ(PictureView.visibleHeight, c.visibleH);
        EXPECT_EQ(ui.横向滚动条->isEnabled(), c.hMax != 0);
        EXPECT_EQ(ui.纵向滚动条->isEnabled(), c.vMax != 0);
        if (c.hMax != 0) {
            EXPECT_EQ(ui.横向滚动条->Maximum(), c.hMax);
            EXPECT_EQ(ui.横向滚动条->Position(), c.hPos);
        }
        if (c.vMax != 0) {
            EXPECT_EQ(ui.纵向滚动条->Maximum(), c.vMax);
            EXPECT_EQ(ui.纵向滚动条->Position(), c.vPos);
        }
        EXPECT_EQ(PictureView.sourceX, c.hPos);
        EXPECT_EQ(PictureView.sourceY, c.vPos);
        EXPECT_EQ(gui::Width(ui.后台画板), PictureView.zoomedWidth);
        EXPECT_EQ(gui::Height(ui.后台画板), PictureView.zoomedHeight);
        // The first visible pixel of the view is the picture's pixel at the source offset.
        if (!c.fit) {
            EXPECT_EQ(ui.可视画板->Pixel(c.displayX, c.displayY).rgb(),
                      Coded(c.w, c.h).pixel(c.hPos, c.vPos));
        }
    }
}

TEST_F(PictureViewTest, FitZoomShrinksOnlyLargerPictures) {
    struct Case {
        int w, h;
        double zoom;
    };
    const Case cases[] = {
        {1000, 500, 0.411},  // the width decides
        {500, 1000, 0.279},  // relatively taller than the view: the height decides
        {300, 200, 1.0},     // fits: own size
        {411, 279, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        PictureView.pictureHandle = Coded(c.w, c.h);
        FitZoomToView();
        EXPECT_NEAR(PictureView.zoom, c.zoom, 1e-12);
    }
    PictureView.pictureHandle = QImage();
    PictureView.zoom = 0.3;
    FitZoomToView();
    EXPECT_EQ(PictureView.zoom, 1.0);
}

// With an odd difference the far strip reaches the picture, so nothing of an earlier, larger
// picture stays beside it.
TEST_F(PictureViewTest, SmallPictureLeavesNoStaleColumnOrRow) {
    Show(Plain(1000, 500, Qt::black), 1.0);
    Show(Plain(200, 100, Qt::red), 1.0);
    gui::DrawingPanel* display = ui.显图画板;
    const QColor white(Qt::white), red(Qt::red);
    EXPECT_EQ(display->Pixel(104, 150), white);
    EXPECT_EQ(display->Pixel(105, 150), red);
    EXPECT_EQ(display->Pixel(304, 150), red);
    EXPECT_EQ(display->Pixel(305, 150), white);
    EXPECT_EQ(display->Pixel(408, 150), white);
    EXPECT_EQ(display->Pixel(150, 88), white);
    EXPECT_EQ(display->Pixel(150, 89), red);
    EXPECT_EQ(display->Pixel(150, 188), red);
    EXPECT_EQ(display->Pixel(150, 189), white);
    EXPECT_EQ(display->Pixel(150, 276), white);
}

TEST_F(PictureViewTest, ScrollingMovesOnlyTheSource) {
    const QImage picture = Coded(1000, 500);
    Show(picture, 1.0);
    const int frameLeft = CaptureFrame.left;

    // Fully to the left gives position 1, not 0.
    ui.横向滚动条->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(ui.横向滚动条->Position(), 1);
    EXPECT_EQ(PictureView.sourceX, 1);
    EXPECT_NEAR(PictureView.hScrollFraction, 1.0 / 589, 1e-12);
    EXPECT_EQ(ui.可视画板->Pixel(0, 0).rgb(), picture.pixel(1, 110));

    ui.纵向滚动条->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(PictureView.sourceY, 221);
    EXPECT_NEAR(PictureView.vScrollFraction, 1.0, 1e-12);
    EXPECT_EQ(ui.可视画板->Pixel(0, 0).rgb(), picture.pixel(1, 221));
    EXPECT_EQ(CaptureFrame.left, frameLeft);

    // A rebuild keeps the fractions.
    RebuildView();
    EXPECT_EQ(ui.横向滚动条->Position(), 1);
    EXPECT_EQ(ui.纵向滚动条->Position(), 221);
}

// Clicked with the mouse, a scroll bar ends a drag on the view at the press and gives the view
// the focus at the release.
TEST_F(PictureViewTest, ClickOnAScrollBarEndsADragAndFocusesTheView) {
    Show(Coded(1000, 800), 1.0);
    ui.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ui.window));
    for (gui::ScrollBar* bar : {ui.横向滚动条, ui.纵向滚动条}) {
        SCOPED_TRACE(bar == ui.横向滚动条 ? "horizontal" : "vertical");
        ASSERT_TRUE(bar->isEnabled());
        ui.像宽编辑框->setFocus();
        PictureView.leftButtonHeld = 1;
        const QPoint middle(bar->width() / 2, bar->height() / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, middle);
        EXPECT_EQ(PictureView.leftButtonHeld, 0);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, middle);
        EXPECT_EQ(QApplication::focusWidget(), ui.可视画板);
    }
}

// A fraction within 1e-7 of zero counts as unset and centres the view; any other is kept.
TEST_F(PictureViewTest, RebuildKeepsOrCentresTheScrollFraction) {
    struct Case {
        double fraction;
        int position;  // of HScroll, maximum 589
        double after;
    };
    const Case cases[] = {
        {0.0, 294, 0.5},   {5e-8, 294, 0.5}, {-5e-8, 294, 0.5},
        {2e-7, 0, 2e-7},  // kept: the position written is 0, below the bar's minimum
        {0.25, 147, 0.25}, {1.0, 589, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        Show(Coded(1000, 100), 1.0);
        PictureView.hScrollFraction = c.fraction;
        RebuildView();
        EXPECT_EQ(ui.横向滚动条->Position(), c.position);
        EXPECT_EQ(PictureView.sourceX, c.position);
        EXPECT_EQ(PictureView.hScrollFraction, c.after);
    }
}

TEST_F(PictureViewTest, NothingHappensBeforeThePicture) {
    PictureView.pictureHandle = Coded(1000, 500);
    PictureView.zoom = 1.0;
    PictureView.hScrollFraction = PictureView.vScrollFraction = 0.5;
    RebuildView();
    ApplyScrollPosition();
    EXPECT_EQ(PictureView.zoomedWidth, 0);
    EXPECT_EQ(PictureView.sourceX, 0);
    EXPECT_FALSE(ui.横向滚动条->isEnabled());
    EXPECT_EQ(ui.可视画板->Pixel(0, 0), QColor(Qt::white));
}

void Wheel(QWidget* w, QPoint angle) {
    const QPointF pos(20, 20);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}
void Wheel(QWidget* w, int delta) { Wheel(w, QPoint(0, delta)); }

TEST_F(PictureViewTest, WheelZoomsByTwoPercentANotch) {
    struct Case {
        std::vector<int> deltas;
        double zoom;
    };
    const Case cases[] = {
        {{120}, 0.98}, {{-120}, 1.02},
        {{240}, 0.96}, {{60, 60}, 0.98},  // touchpad halves make one notch
        {{60}, 1.0},
    };
    for (const Case& c : cases) {
        Show(Coded(300, 200), 1.0);
        PictureView.leftButtonHeld = 1;
        for (int d : c.deltas) Wheel(ui.可视画板, d);
        EXPECT_NEAR(PictureView.zoom, c.zoom, 1e-12) << c.deltas.size() << " events";
        if (c.zoom != 1.0) {
            EXPECT_EQ(PictureView.leftButtonHeld, 0);
            EXPECT_EQ(PictureView.zoomedWidth, static_cast<int>(300 * c.zoom));
        }
        // Finish any half notch before the next case.
        if (c.deltas.size() == 1 && c.deltas[0] == 60) Wheel(ui.可视画板, 60);
    }

    // Only the vertical wheel zooms: a tilted wheel or a sideways swipe does not, not even
    // with some vertical jitter, and leaves no part notch behind.
    const struct {
        std::vector<QPoint> angles;
        double zoom;
    } sideways[] = {
        {{QPoint(120, 0)}, 1.0},
        {{QPoint(-240, 0)}, 1.0},
        {{QPoint(120, 20), QPoint(120, 20), QPoint(120, 20), QPoint(120, 20), QPoint(120, 20),
          QPoint(120, 20)},
         1.0},
        {{QPoint(10, 120)}, 0.98},
    };
    for (const auto& c : sideways) {
        Show(Coded(300, 200), 1.0);
        for (const QPoint& a : c.angles) Wheel(ui.可视画板, a);
        EXPECT_NEAR(PictureView.zoom, c.zoom, 1e-12)
            << c.angles.front().x() << "," << c.angles.front().y();
    }
}

TEST_F(PictureViewTest, WheelWithoutPictureChangesNothing) {
    OnViewPanelWheel(-1, 0);
    EXPECT_EQ(PictureView.zoom, 0.0);
    EXPECT_EQ(PictureView.zoomedWidth, 0);
}

TEST_F(PictureViewTest, ZoomStepBeyondTheLimitsIsRefused) {
    // A side past what a control can hold.
    Show(Coded(20000, 10), 1.6);
    ASSERT_EQ(PictureView.zoomedWidth, 32000);
    OnViewPanelWheel(-1, 0);  // 1.632 would be 32640 wide
    EXPECT_EQ(PictureView.zoom, 1.6);
    EXPECT_EQ(PictureView.zoomedWidth, 32000);
    OnViewPanelWheel(1, 0);  // shrinking is still allowed
    EXPECT_NEAR(PictureView.zoom, 1.568, 1e-12);

    // A step that would make the zoom zero or negative.
    Show(Coded(300, 200), 1.0);
    OnViewPanelWheel(50, 0);
    EXPECT_EQ(PictureView.zoom, 1.0);
    OnViewPanelWheel(60, 0);
    EXPECT_EQ(PictureView.zoom, 1.0);

    // More pixels than the budget, with both sides within bounds.
    PictureView.pictureHandle = Coded(1000, 1000);
    EXPECT_TRUE(ZoomAcceptable(16.0));
    EXPECT_FALSE(ZoomAcceptable(16.5));
    EXPECT_FALSE(TrySetZoom(16.5));
    EXPECT_EQ(PictureView.zoom, 1.0);
    // Products far beyond any buffer, not only just beyond the limits.
    EXPECT_FALSE(ZoomAcceptable(1e300));
    EXPECT_FALSE(ZoomAcceptable(-1e300));
}

}  // namespace

namespace {

// A wheel step makes the zoomed picture once, straight from the picture: the back buffer is
// exactly the picture stretched to the zoomed size, and at zoom 1 it is the picture's own
// pixels, not a copy of them.
TEST_F(PictureViewTest, AWheelStepMakesTheBackBufferOnceFromThePicture) {
    const QImage picture = Coded(900, 700);
    Show(picture, 1.0);
    const QImage& back = ui.后台画板->Bitmap();
    EXPECT_EQ(back.constBits(), PictureView.pictureHandle.constBits());

    for (int notches : {-1, -1, 2, 1, 3}) {
        SCOPED_TRACE(notches);
        QWheelEvent wheel(QPointF(20, 20), ui.可视画板->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(ui.可视画板, &wheel);
        // Qt's own smooth scaling of the picture is the reference, pixel for pixel.
        const QImage want = picture.scaled(PictureView.zoomedWidth, PictureView.zoomedHeight,
                                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_EQ(ui.后台画板->Bitmap().size(), want.size());
        EXPECT_TRUE(ui.后台画板->Bitmap() == want);
    }
    // Drawing on the view's surfaces never reaches the picture it shares its pixels with.
    PictureView.zoom = 1.0;
    RebuildView();
    ui.后台画板->SetPixel(0, 0, Qt::black);
    EXPECT_EQ(PictureView.pictureHandle.pixel(0, 0), picture.pixel(0, 0));
}

// A rebuild at the zoomed size of the last one keeps its back buffer only while neither the
// picture nor the back buffer was touched since.
TEST_F(PictureViewTest, ARebuildAtTheSameSizeNeverShowsAStaleBackBuffer) {
    const QImage picture = Coded(900, 700);
    Show(picture, 0.9);
    const QImage zoomed = picture.scaled(810, 630, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_TRUE(ui.后台画板->Bitmap() == zoomed);

    // Nothing changed: the back buffer is kept as it is, not stretched again.
    const uchar* bits = ui.后台画板->Bitmap().constBits();
    RebuildView();
    EXPECT_EQ(ui.后台画板->Bitmap().constBits(), bits);
    EXPECT_TRUE(ui.后台画板->Bitmap() == zoomed);

    // Drawn on, as the rotation does before it rebuilds: made afresh from the picture.
    ui.后台画板->FillRect(QRect(0, 0, 810, 630), Qt::black);
    RebuildView();
    EXPECT_TRUE(ui.后台画板->Bitmap() == zoomed);

    // The picture changed in place, same size: the back buffer shows the new pixels, at
    // zoom 1 (where it shares the picture's pixels) as at any other zoom.
    for (double zoom : {0.9, 1.0}) {
        SCOPED_TRACE(zoom);
        PictureView.pictureHandle = picture;
        PictureView.zoom = zoom;
        RebuildView();
        PictureView.pictureHandle.fill(qRgb(10, 200, 30));
        RebuildView();
        const QImage want =
            PictureView.pictureHandle.scaled(PictureView.zoomedWidth, PictureView.zoomedHeight,
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_TRUE(ui.后台画板->Bitmap() == want);
        EXPECT_EQ(ui.可视画板->Pixel(5, 5).rgb(), qRgb(10, 200, 30));
    }

    // Another picture of the same size replaces it on the next rebuild.
    PictureView.pictureHandle = Plain(900, 700, QColor(0, 0, 255));
    RebuildView();
    EXPECT_EQ(ui.后台画板->Bitmap().pixel(400, 300), qRgb(0, 0, 255));
}

}  // namespace
