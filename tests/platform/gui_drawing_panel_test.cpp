// Drawing panels: GDI drawing rules, client area, copying, pictures as BMP bytes.
#include <gtest/gtest.h>
#include <QTest>

#include "platform/gui/drawing_panel.h"
#include "platform/gui/geometry.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Colour of pixel (x, y) of a 24-bit bottom-up BMP file image.
QColor BmpPixel(const std::vector<uint8_t>& bmp, int x, int y) {
    const int w = int(Le32(bmp, 18)), h = int(Le32(bmp, 22));
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    const uint8_t* p = bmp.data() + Le32(bmp, 10) + stride * size_t(h - 1 - y) + size_t(x) * 3;
    return QColor(p[2], p[1], p[0]);
}

TEST(DrawingPanel, EdgeMakesTheClientAreaTwoPixelsSmaller) {
    gui::DrawingPanel panel;
    panel.resize(411, 279);
    EXPECT_EQ(panel.ClientSize(), QSize(411, 279));
    panel.setStaticEdge(true);
    EXPECT_EQ(panel.ClientSize(), QSize(409, 277));
    EXPECT_EQ(panel.Bitmap().size(), QSize(409, 277));
    panel.SetClientSize(100, 50);
    EXPECT_EQ(panel.size(), QSize(102, 52));
}

TEST(DrawingPanel, LinesExcludeTheirEndPoint) {
    gui::DrawingPanel panel;
    panel.resize(20, 20);
    panel.setBackgroundColour(Qt::white);
    panel.Clear();
    panel.setPenColour(Qt::red);
    panel.setPenWidth(0);
    panel.MoveTo(2, 5);
    panel.LineTo(8, 5);
    panel.LineTo(8, 9);
    EXPECT_EQ(panel.Pixel(2, 5), QColor(Qt::red));
    EXPECT_EQ(panel.Pixel(7, 5), QColor(Qt::red));
    EXPECT_EQ(panel.Pixel(8, 5), QColor(Qt::red));  // drawn by the second line's start
    EXPECT_EQ(panel.Pixel(8, 8), QColor(Qt::red));
    EXPECT_EQ(panel.Pixel(8, 9), QColor(Qt::white));  // the last end point stays
    EXPECT_EQ(panel.CurrentPoint(), QPoint(8, 9));
    panel.Line(10, 10, 10, 10);  // an empty line draws nothing
    EXPECT_EQ(panel.Pixel(10, 10), QColor(Qt::white));
}

// Lines whose ends lie far outside the panel (a frame outline around a huge output size) draw
// exactly their pixels inside it, in either direction, with the end point still left out.
TEST(DrawingPanel, LinesWithFarAwayEndsDrawTheirPixelsInside) {
    struct Case {
        int x1, y1, x2, y2;
        QPoint inked, blank;
    };
    const Case cases[] = {
        {-2000000000, 5, 2000000000, 5, {19, 5}, {0, 6}},
        {2000000000, 5, -2000000000, 5, {0, 5}, {19, 6}},
        {4, -2000000000, 4, 2000000000, {4, 19}, {5, 0}},
        {4, 2000000000, 4, -2000000000, {4, 0}, {5, 19}},
        {-2000000000, 7, 12, 7, {11, 7}, {12, 7}},  // the end point inside stays blank
        {12, 2000000000, 12, 3, {12, 4}, {12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        gui::DrawingPanel panel;
        panel.resize(20, 20);
        panel.Clear();
        panel.setPenColour(Qt::blue);
        panel.Line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(panel.Pixel(c.inked.x(), c.inked.y()), QColor(Qt::blue));
        EXPECT_EQ(panel.Pixel(c.blank.x(), c.blank.y()), QColor(Qt::white));
        EXPECT_EQ(panel.CurrentPoint(), QPoint(c.x2, c.y2));
    }
}

TEST(DrawingPanel, EllipseAndRectangleBoxesExcludeRightAndBottom) {
    gui::DrawingPanel panel;
    panel.resize(20, 20);
    panel.Clear();
    panel.setPenColour(Qt::black);
    panel.setBrushColour(Qt::blue);
    panel.Rectangle(2, 2, 10, 6);
    EXPECT_EQ(panel.Pixel(2, 2), QColor(Qt::black));
    EXPECT_EQ(panel.Pixel(9, 5), QColor(Qt::black));
    EXPECT_EQ(panel.Pixel(5, 4), QColor(Qt::blue));
    EXPECT_EQ(panel.Pixel(10, 5), QColor(Qt::white));
    EXPECT_EQ(panel.Pixel(9, 6), QColor(Qt::white));

    panel.Clear();
    panel.Ellipse(0, 0, 11, 11);
    int right = -1, bottom = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (panel.Pixel(x, y) != QColor(Qt::white)) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(right, 10);
    EXPECT_EQ(bottom, 10);
}

TEST(DrawingPanel, ClearRectUsesTheBackgroundColour) {
    gui::DrawingPanel panel;
    panel.resize(10, 10);
    panel.setBackgroundColour(QColor(1, 2, 3));
    panel.FillRect(QRect(0, 0, 10, 10), Qt::green);
    panel.Clear(QRect(2, 2, 3, 3));
    EXPECT_EQ(panel.Pixel(2, 2), QColor(1, 2, 3));
    EXPECT_EQ(panel.Pixel(4, 4), QColor(1, 2, 3));
    EXPECT_EQ(panel.Pixel(5, 5), QColor(Qt::green));
}

TEST(DrawingPanel, ResizeKeepsTheContentAtTheTopLeft) {
    gui::DrawingPanel panel;
    panel.setBackgroundColour(Qt::white);
    panel.resize(4, 4);
    panel.FillRect(QRect(0, 0, 4, 4), Qt::red);
    panel.resize(6, 3);
    EXPECT_EQ(panel.Pixel(3, 2), QColor(Qt::red));
    EXPECT_EQ(panel.Pixel(4, 0), QColor(Qt::white));
    panel.resize(6, 6);
    EXPECT_EQ(panel.Pixel(0, 3), QColor(Qt::white));  // lost when it shrank, filled anew
}

TEST(DrawingPanel, CopyIsClippedToBothPanels) {
    gui::DrawingPanel src, dst;
    src.resize(10, 10);
    dst.resize(8, 8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) src.SetPixel(x, y, QColor(x * 20, y * 20, 0));
    dst.setBackgroundColour(Qt::white);
    dst.Clear();

    struct Case {
        int sx, sy, dx, dy, w, h;
        QPoint probe;
        QColor expected;
    };
    const Case cases[] = {
        // omitted size = the source's client size; clipped at the destination's edge
        {0, 0, 2, 2, -1, -1, {7, 7}, QColor(100, 100, 0)},
        // source rectangle partly outside the source: only the inside part lands, shifted
        {-2, -2, 0, 0, 4, 4, {2, 2}, QColor(0, 0, 0)},
        {-2, -2, 0, 0, 4, 4, {0, 0}, QColor(Qt::white)},
        // negative destination
        {5, 5, -3, -3, 5, 5, {0, 0}, QColor(160, 160, 0)},
    };
    for (const Case& c : cases) {
        dst.Clear();
        dst.CopyFrom(src, c.sx, c.sy, c.dx, c.dy, c.w, c.h);
        EXPECT_EQ(dst.Pixel(c.probe.x(), c.probe.y()), c.expected) << c.sx << "," << c.dx;
    }
}

TEST(DrawingPanel, PictureIsA24BitBmpOfTheBitmap) {
    gui::DrawingPanel panel;
    panel.setStaticEdge(true);
    panel.resize(5, 4);  // client 3 x 2: rows of 9 bytes padded to 12
    panel.Clear();
    panel.SetPixel(0, 0, QColor(10, 20, 30));
    panel.SetPixel(2, 1, QColor(40, 50, 60));
    const std::vector<uint8_t> bmp = panel.Picture();
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), bmp.size());
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), 3u);
    EXPECT_EQ(Le32(bmp, 22), 2u);
    EXPECT_EQ(bmp[28], 24);
    EXPECT_EQ(Le32(bmp, 30), 0u);  // uncompressed
    // Bottom-up: the file's first row is the bottom one.
    EXPECT_EQ(bmp[54 + 6], 60);
    EXPECT_EQ(bmp[54 + 7], 50);
    EXPECT_EQ(bmp[54 + 8], 40);
    EXPECT_EQ(BmpPixel(bmp, 0, 0), QColor(10, 20, 30));

    const std::vector<uint8_t> stretched = panel.Picture(6, 4);
    EXPECT_EQ(Le32(stretched, 18), 6u);
    EXPECT_EQ(Le32(stretched, 22), 4u);
}

// Every byte of a small picture and of an empty one: headers (no resolution), padded rows.
TEST(DrawingPanel, PictureBytesAreExactlyTheBmpFile) {
    gui::DrawingPanel panel;
    panel.resize(3, 2);
    panel.setBackgroundColour(QColor(1, 2, 3));
    panel.Clear();
    panel.SetPixel(0, 0, QColor(10, 20, 30));
    panel.SetPixel(2, 1, QColor(40, 50, 60));
    const std::vector<uint8_t> header = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
        40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,
        24,  0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};
    std::vector<uint8_t> expected = header;
    for (uint8_t b : {3,  2,  1,  3, 2, 1, 60, 50, 40, 0, 0, 0,  // bottom row first
                      30, 20, 10, 3, 2, 1, 3,  2,  1,  0, 0, 0})
        expected.push_back(b);
    EXPECT_EQ(panel.Picture(), expected);

    const std::vector<uint8_t> empty = {
        'B', 'M', 54, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
        0,   24,  0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(panel.Picture(0, 5), empty);
    panel.resize(0, 0);
    EXPECT_EQ(panel.Picture(), empty);
}

TEST(DrawingPanel, PanelWithoutBitmapShowsItsParentsBitmapAtItsPlace) {
    gui::DrawingPanel view;
    view.setStaticEdge(true);
    view.resize(22, 22);  // client 20 x 20 beginning at (1,1)
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) view.SetPixel(x, y, QColor(x * 10, y * 10, 7));
    auto* capture = new gui::DrawingPanel(&view);
    capture->setKeepsBitmap(false);
    gui::Place(capture, 15, 4, 8, 3);  // in the view's client pixels; its right part lies outside

    EXPECT_EQ(gui::Left(capture), 15);
    EXPECT_EQ(capture->x(), 16);
    const std::vector<uint8_t> bmp = capture->Picture();
    ASSERT_EQ(Le32(bmp, 18), 8u);
    ASSERT_EQ(Le32(bmp, 22), 3u);
    EXPECT_EQ(BmpPixel(bmp, 0, 0), QColor(150, 40, 7));
    EXPECT_EQ(BmpPixel(bmp, 4, 2), QColor(190, 60, 7));
    EXPECT_EQ(BmpPixel(bmp, 5, 0), QColor(Qt::white));  // outside the parent's bitmap
    // What the parent shows changes what the capture panel's picture holds.
    view.SetPixel(15, 4, Qt::black);
    EXPECT_EQ(BmpPixel(capture->Picture(), 0, 0), QColor(Qt::black));
}

TEST(DrawingPanel, StretchedPictureIsAreaAveragedWhenShrinking) {
    QImage stripes(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            stripes.setPixel(x, y, (x % 2) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    gui::DrawingPanel panel;
    panel.resize(10, 10);
    panel.DrawPictureStretched(stripes, QRect(0, 0, 10, 10));
    const QColor mid = panel.Pixel(5, 5);
    EXPECT_NEAR(mid.red(), 128, 20);  // not a point sample (0 or 255)
}

TEST(DrawingPanel, TextExtentMeasuresInThePanelsFont) {
    gui::DrawingPanel panel;
    panel.resize(100, 30);
    QFont f = panel.font();
    f.setPixelSize(12);
    panel.setFont(f);
    const QSize a = panel.TextExtent("a");
    const QSize aa = panel.TextExtent("aa");
    EXPECT_GT(a.width(), 0);
    EXPECT_EQ(aa.width(), 2 * a.width());
    panel.Clear();
    panel.setTextColour(Qt::black);
    panel.TextOut(2, 2, "W");
    bool inked = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) inked |= panel.Pixel(x, y) != QColor(Qt::white);
    EXPECT_TRUE(inked);
}

// A panel sized beyond what memory allows (a typed output size of 32627 x 32627 would be a
// 4 GB bitmap) keeps working without pixels: drawing does nothing, its picture is no bytes,
// and it works again at a sane size.
TEST(DrawingPanel, HugeSizeFailsSoftAndRecovers) {
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps ? "keeps a bitmap" : "keeps none");
        gui::DrawingPanel view;
        view.resize(40, 30);
        auto* panel = new gui::DrawingPanel(&view);
        panel->setKeepsBitmap(keeps);
        panel->resize(32627, 32627);
        EXPECT_EQ(panel->ClientSize(), QSize(32627, 32627));
        panel->Clear();
        panel->Line(0, 0, 30000, 30000);
        panel->Rectangle(0, 0, 20000, 20000);
        panel->TextOut(5, 5, "W");
        panel->SetPixel(3, 3, Qt::red);
        EXPECT_FALSE(panel->Pixel(3, 3).isValid());
        EXPECT_TRUE(panel->Picture().empty());
        EXPECT_TRUE(panel->Picture(32627, 32627).empty());
        view.CopyFrom(*panel, 0, 0, 0, 0);

        panel->resize(4, 3);
        panel->SetPixel(1, 1, Qt::red);
        EXPECT_EQ(panel->Pixel(1, 1), keeps ? QColor(Qt::red) : QColor(Qt::white));
        EXPECT_EQ(Le32(panel->Picture(), 18), 4u);
    }
}

// Asking a small panel for a picture far larger than memory allows gives no bytes, not a
// wrong-sized or empty-headed BMP.
TEST(DrawingPanel, PictureStretchedBeyondMemoryIsNoBytes) {
    gui::DrawingPanel panel;
    panel.resize(8, 8);
    panel.Clear();
    EXPECT_TRUE(panel.Picture(100000, 100000).empty());
    EXPECT_TRUE(panel.Picture(2000000000, 1).empty());
    EXPECT_EQ(Le32(panel.Picture(16, 16), 18), 16u);
}

}  // namespace
