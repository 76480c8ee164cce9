// The pointer on the view: frame drag, pen dot, circle and strokes, the eyedropper, and the
// routing of a held stroke onto other controls, through mouse events on the windows.
#include <gtest/gtest.h>
#include <QTest>

#include "common/edit_fixture.h"
#include "common/test_support.h"
#include "platform/gui/colour_picker.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/geometry.h"
#include "platform/imaging/decode.h"
#include "workspace/tool_pointers.h"

#include "common/test_photos.h"

namespace {

using testsupport::EditFixture;

class ViewPointerTest : public EditFixture {
protected:
    // The picture pixel under a view point, as the view showed it before a commit.
    struct Mapping {
        // Added to a view point, these give the pixel in the picture at its zoomed size, which is
        // the size the picture has after a commit.
        int dx, dy;
    };
    static Mapping ViewToPicture() {
        return {PictureView.sourceX - PictureView.displayX,
                PictureView.sourceY - PictureView.displayY};
    }
    // The framed region as the save button writes it into a BMP file, the pointer moved
    // onto the button first.
    static imaging::Image SaveWithTheButton() {
        MoveTo(Over(Main().输出按钮, 5, 5));
        testsupport::ScratchDir dir("viewsave");
        const std::string file = dir.path() + "head.bmp";
        gui::DialogScript script;
        script.Path(QString::fromStdString(file));
        QTest::mouseClick(Main().输出按钮, Qt::LeftButton);
        return imaging::DecodeFile(file);
    }
    // A stroke begun on a 1000 x 800 picture at zoom 0.5, the button still held at (to).
    static void StartStroke(const char* width, QPoint from, QPoint to) {
        OpenTools(1000, 800, 0.5);
        PenOn(width);
        MoveTo(View(from.x(), from.y()));
        Press(View(from.x(), from.y()));
        MoveTo(View(to.x(), to.y()));
    }
};

TEST_F(ViewPointerTest, SizeAllPointerShowsOnTheFrameGrownByOnePixel) {
    OpenTools();
    testsupport::PutFrame(100, 60, 80, 90);
    struct Case {
        int x, y;
        ToolPointer pointer;
    };
    // The frame covers 100 to 179 across and 60 to 149 down. The pointer changes from 99 to 181
    // and from 59 to 151, both ends included, which takes in the drawn lines; each pair of cases
    // tests the last point inside and the first outside.
    const Case cases[] = {
        {99, 100, ToolPointer::SizeAll},  {98, 100, ToolPointer::Default},
        {181, 100, ToolPointer::SizeAll}, {182, 100, ToolPointer::Default},
        {140, 59, ToolPointer::SizeAll},  {140, 58, ToolPointer::Default},
        {140, 151, ToolPointer::SizeAll}, {140, 152, ToolPointer::Default},
        {140, 100, ToolPointer::SizeAll},
    };
    for (const Case& c : cases) {
        MoveTo(View(c.x, c.y));
        EXPECT_EQ(ViewPointer(), c.pointer) << c.x << "," << c.y;
    }
    EXPECT_EQ(Main().状态条1->PartText(0).toStdString(), "滚动鼠标滚轮可缩放图片");
}

TEST_F(ViewPointerTest, DragMovesTheFrameByThePointerAndIsNotClamped) {
    OpenTools();
    testsupport::PutFrame(100, 60, 80, 90);
    MoveTo(View(120, 100));
    Press(View(120, 100));
    // Two moves instead of one show that the shifts add up: 4 + 3 = 7 to the right and 1 + 2 = 3
    // up, so the frame goes from (100, 60) to (107, 57).
    MoveTo(View(124, 99));
    MoveTo(View(127, 97));
    Release(View(127, 97));
    EXPECT_EQ(CaptureFrame.left, 107);
    EXPECT_EQ(CaptureFrame.top, 57);
    EXPECT_EQ(gui::Left(Main().截图画板), 107);
    EXPECT_EQ(PictureView.leftButtonHeld, 0);

    // Grabbed by its right line and dragged to the view's left edge.
    const int right = CaptureFrame.left + CaptureFrame.width + 1;
    MoveTo(View(right, 100));
    Press(View(right, 100));
    MoveTo(View(0, 100));
    Release(View(0, 100));
    EXPECT_EQ(CaptureFrame.left, -(CaptureFrame.width + 1));
}

TEST_F(ViewPointerTest, DotAndCircleBoxesFollowThePenWidth) {
    struct Case {
        const char* width;
        int first, last;  // the columns the circle and the dot cover on row 50
    };
    // Width 1 has an empty range, so neither circle nor dot may show. Width 4 covers 48 to 51, one
    // column more to the left of 50 than to the right, and width 5 is even on both sides.
    const Case cases[] = {{"1", 0, -1}, {"4", 48, 51}, {"5", 48, 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        OpenTools();
        PenOn(c.width);
        gui::DrawingPanel* view = Main().可视画板;
        MoveTo(View(50, 50));
        // The circle is drawn on the view panel and the dot on the display panel, so the two loops
        // read different widgets.
        for (int x = 44; x <= 56; ++x) {
            const bool ink =
                x == c.first || x == c.last;  // a hollow circle: its two ends on the row
            EXPECT_EQ(view->Pixel(x, 50) == QColor(Qt::black), ink) << "circle at " << x;
        }
        Press(View(50, 50));
        const gui::DrawingPanel* display = Main().显图画板;
        for (int x = 44; x <= 56; ++x) {
            const bool ink = x >= c.first && x <= c.last;
            EXPECT_EQ(display->Pixel(x, 50) == QColor(Qt::black), ink) << "dot at " << x;
        }
        Release(View(50, 50));
        RightClick(View(200, 200));
        Main().menuEdit->trigger();
    }
}

TEST_F(ViewPointerTest, StrokeAtHalfZoomIsCommittedIntoAHalfSizePicture) {
    OpenTools(1000, 800, 0.5);
    PenOn("3");
    // Read before the stroke, because the commit changes the view's zoom and offsets.
    const Mapping m = ViewToPicture();
    MoveTo(View(100, 100));
    Press(View(100, 100));
    MoveTo(View(150, 100));
    MoveTo(View(200, 100));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5);  // not yet part of the picture
    Release(View(200, 100));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    // The commit keeps the picture at the size it was shown in: 1000 * 0.5 = 500 by 800 * 0.5 =
    // 400.
    ASSERT_EQ(PictureView.pictureHandle.size(), QSize(500, 400));
    const QImage& p = PictureView.pictureHandle;
    for (int x : {100, 150, 199}) {
        EXPECT_EQ(QColor(p.pixel(x + m.dx, 100 + m.dy)), QColor(Qt::black)) << x;
    }
    // Ten rows below a stroke 3 wide must still be white, so the commit drew the line and not a
    // larger area.
    EXPECT_EQ(QColor(p.pixel(150 + m.dx, 110 + m.dy)), QColor(Qt::white));
}

TEST_F(ViewPointerTest, HeldStrokeEndsOnTheGroupBoxButNotOnAScrollBar) {
    StartStroke("3", {100, 100}, {150, 120});
    MoveTo(Over(Main().纵向滚动条, 5, 100));
    EXPECT_EQ(Main().状态条1->PartText(0).toStdString(), "上下移动图片");
    // The scroll bar updates the status text but leaves the stroke held and uncommitted; the group
    // box further down ends it.
    EXPECT_EQ(PictureView.leftButtonHeld, 1);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5);

    MoveTo(Over(Main().头像采集分组框, 70, 280));
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    EXPECT_EQ(Main().状态条1->PartText(0), QString());

    // Back on the view with the button still held: nothing is drawn.
    const QImage before = PictureView.pictureHandle;
    // The two moves run through (70, 210), the point that must still be white afterwards.
    MoveTo(View(60, 200));
    MoveTo(View(80, 220));
    Release(View(80, 220));
    EXPECT_EQ(PictureView.pictureHandle, before);
    EXPECT_EQ(std::as_const(*Main().显图画板).Bitmap().pixel(70, 210), qRgb(255, 255, 255));
}

TEST_F(ViewPointerTest, HeldStrokeEndsOnThePaletteOfTheToolWindow) {
    StartStroke("2", {30, 30}, {5, 40});
    MoveTo(Over(Tools().图片框1, 30, 50));
    EXPECT_EQ(Main().状态条1->PartText(0).toStdString(), "选取画笔文字颜色");
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);
    // The stroke has already ended on the palette; this only lets go of the simulated button.
    Release(Over(Tools().图片框1, 30, 50));
}

TEST_F(ViewPointerTest, AStrokeNeverStaysHeldAfterTheButton) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*end)();
    };
    const Case cases[] = {
        {"released over a scroll bar", [] { Release(Over(Main().纵向滚动条, 5, 100)); }},
        {"window deactivated",
         [] {
             // sendEvent() delivers at once, so the checks right after end() already see the
             // result.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(Main().window, &deactivate);
         }},
        {"view hidden",
         [] {
             // Shown again at once, because the rest of the case still clicks on the view.
             Main().可视画板->hide();
             Main().可视画板->show();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartStroke("3", {100, 100}, {150, 120});
        // A scroll bar does not end a held stroke, so whatever ends it next must be the case's own
        // action.
        MoveTo(Over(Main().纵向滚动条, 5, 100));
        c.end();
        EXPECT_EQ(PictureView.leftButtonHeld, 0);
        EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);  // the stroke was committed
        // Two of the cases end the stroke without letting go of the button, so it is released here
        // before the next round.
        Release(View(200, 200));
        RightClick(View(200, 200));
        Main().menuEdit->trigger();
    }
}

TEST_F(ViewPointerTest, DragReleasedOverTheBareWindowJustEnds) {
    OpenTools(1000, 800, 0.5);
    testsupport::PutFrame(100, 60, 80, 90);
    MoveTo(View(120, 100));
    Press(View(120, 100));
    // The same spot ended a held stroke in an earlier test, but a frame drag goes on there until
    // the button is released.
    MoveTo(Over(Main().头像采集分组框, 70, 280));  // hover handlers leave a drag alone
    EXPECT_EQ(PictureView.leftButtonHeld, 1);
    // A point of the bare client area, outside every control.
    QPoint bare(-1, -1);
    QWidget* client = Main().centralwidget;
    // widgetAt() gives the topmost widget, so a match with the client means that no control covers
    // the point. A negative x means none found yet and keeps both loops running.
    for (int y = 50; y < client->height() && bare.x() < 0; ++y)
        for (int x = 0; x < client->width() && bare.x() < 0; ++x)
            if (QApplication::widgetAt(client->mapToGlobal(QPoint(x, y))) == client)
                bare = Over(client, x, y);
    ASSERT_GE(bare.x(), 0);
    Release(bare);
    EXPECT_EQ(PictureView.leftButtonHeld, 0);
    // A frame drag draws nothing, so there is no commit and the zoom stays at 0.5.
    EXPECT_DOUBLE_EQ(PictureView.zoom, 0.5);
}

TEST_F(ViewPointerTest, EyedropperTakesWhatTheScreenShowsFrameLinesIncluded) {
    OpenTools(411, 279, 1.0, QColor(10, 120, 200));
    testsupport::PutFrame(100, 60, 80, 90);
    // repaint() paints at once, so the frame lines are on screen before the eyedropper reads a
    // pixel there.
    Main().window->repaint();
    QTest::mouseClick(Tools().吸管选择框, Qt::LeftButton);
    Press(View(99, 100));  // the frame's left line
    Release(View(99, 100));
    EXPECT_EQ(Tools().颜色选择器1->Colour(), Main().采集框颜色选择器->Colour());
    EXPECT_EQ(Main().显图画板->textColour(), Main().采集框颜色选择器->Colour());
    // The eyedropper stays active after a pick, which is why the next press can take a second
    // colour without choosing the tool again.
    EXPECT_EQ(ViewPointer(), ToolPointer::Eyedropper);
    // This point lies inside the frame and off its lines, so it gives the picture's own colour.
    Press(View(140, 100));
    Release(View(140, 100));
    EXPECT_EQ(Tools().颜色选择器1->Colour(), QColor(10, 120, 200));
}

TEST_F(ViewPointerTest, SaveLeavesThePenCircleOut) {
    OpenTools(411, 279, 1.0, QColor(200, 180, 160));
    testsupport::PutFrame(100, 60, 80, 90);
    PenOn("9");
    MoveTo(View(140, 100));  // the circle inside the frame
    ASSERT_EQ(Main().可视画板->Pixel(136, 100), QColor(Qt::black));
    const imaging::Image region = SaveWithTheButton();
    ASSERT_EQ(region.width, 80);
    ASSERT_EQ(region.height, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(region.at(x, y), 0xFFC8B4A0u) << x << "," << y;
}

// At zoom 1 the back buffer holds the picture's own pixels. A stroke on a picture larger than
// the view, scrolled to its middle, lands exactly where it was drawn: in the committed
// picture (every other pixel as it was), on the view and in the saved frame; a copy of the
// picture held elsewhere keeps its pixels.
TEST_F(ViewPointerTest, StrokeAtZoomOneOnAScrolledPictureIsCommittedExactly) {
    OpenTools(1500, 1200, 1.0);
    const QImage photo = testsupport::PhotoQImage(1500, 1200);
    const QImage held = photo;  // shares the pixels the view is given
    testsupport::ShowInView(photo, 1.0);
    testsupport::PutFrame(80, 60, 200, 120);
    PenOn("3");
    const Mapping m = ViewToPicture();
    ASSERT_GT(m.dx, 0);
    ASSERT_GT(m.dy, 0);
    MoveTo(View(100, 100));
    Press(View(100, 100));
    MoveTo(View(150, 100));
    MoveTo(View(200, 100));
    Release(View(200, 100));
    EXPECT_DOUBLE_EQ(PictureView.zoom, 1.0);

    const QImage& p = PictureView.pictureHandle;
    ASSERT_EQ(p.size(), photo.size());
    const QRect stroke = QRect(QPoint(98, 98), QPoint(202, 102)).translated(m.dx, m.dy);
    int strokePixels = 0, elsewhere = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            if (p.pixel(x, y) == photo.pixel(x, y)) continue;
            if (stroke.contains(x, y) && QColor(p.pixel(x, y)) == QColor(Qt::black))
                ++strokePixels;
            else
                ++elsewhere;
        }
    }
    EXPECT_GE(strokePixels, 300);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(held, testsupport::PhotoQImage(1500, 1200));
    for (int x : {100, 150, 199}) EXPECT_EQ(Main().可视画板->Pixel(x, 100), QColor(Qt::black)) << x;

    const imaging::Image saved = SaveWithTheButton();
    ASSERT_EQ(saved.width, 200);
    ASSERT_EQ(saved.height, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(saved.at(x, y), p.pixel(80 + x + m.dx, 60 + y + m.dy)) << x << "," << y;
    EXPECT_EQ(QColor(saved.at(150 - 80, 100 - 60)), QColor(Qt::black));
}

}  // namespace
